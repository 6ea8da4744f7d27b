/*
 * Plays one scripted course in the main window, chosen by kind, and in most of them ends by
 * closing the window at a chosen moment. A 50 ms timer calls Poll, which runs Step when no modal
 * dialog is open; step counts how far the script has come, and a step whose condition isn't met
 * yet is tried again at the next tick. Answer handles the dialogs those steps bring up and must be
 * given each one from outside, or the script stands still behind it. Progress is printed as "road:
 * " lines for the process that started this one.
 */
#include "ShutdownScenario.h"
#include "BaicWindowCaptrue.h"
#include "BasicLiveHelper.h"
#include "BasicTips.h"
#include "CameraCaptureDialog.h"
#include "MediaManagerDialog.h"
#include "OBSApp.h"
#include "OutputControlWidget.h"
#include "OutputSelectDialog.h"
#include "SourceControlWidget.h"
#include "TitleBar.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>

#include <enginekit/EngineSourceIds.h>

#include <obs.hpp>

#include <cstdio>
#include <cstring>

ShutdownScenario::ShutdownScenario(BasicLiveHelper *window, const QString &kind, QObject *parent)
    : QObject(parent), window(window), kind(kind), poll(new QTimer(this))
{
	connect(poll, &QTimer::timeout, this, &ShutdownScenario::Poll);
	poll->start(50);
	Report("scenario " + kind);
}

void ShutdownScenario::Report(const QString &line) const
{
	std::printf("road: %s\n", line.toUtf8().constData());
	// Standard output is fully buffered when it goes to a pipe, so without the flush a waiting
	// reader would see the step late.
	std::fflush(stdout);
}

bool ShutdownScenario::IsLive() const
{
	OutputControlWidget *control = window ? window->OutputControl() : nullptr;
	return control && control->StreamButton()->property("mode").toString() == "end";
}

// Looks for a tip whose label holds the translated reconnecting text, so it is true just while
// such a tip exists under the main widget.
bool ShutdownScenario::SawReconnecting() const
{
	if (!window)
		return false;
	const QString text = QTStr("SocketReconnecting");
	for (BasicTips *tip : window->MainWidget()->findChildren<BasicTips *>()) {
		auto *label = tip->findChild<QLabel *>("tipsLabel");
		if (label && label->text() == text)
			return true;
	}
	return false;
}

// Returns true when the window is one of the dialogs this script knows and has been dealt with, or
// will be shortly; false leaves it to the caller.
bool ShutdownScenario::Answer(QWidget *shown)
{
	if (auto *modes = qobject_cast<OutputSelectDialog *>(shown)) {
		Report("dialog output mode");
		modes->findChild<QAbstractButton *>("recButton")->click();
		modes->findChild<QAbstractButton *>("confirmBtn")->click();
	} else if (auto *camera = qobject_cast<CameraCaptureDialog *>(shown)) {
		Report("dialog camera");
		// The devices are listed once the dialog's own loop runs.
		QPointer<CameraCaptureDialog> guard(camera);
		auto *wait = new QTimer(this);
		// Looks again every 20 ms until the camera list has an entry, then presses OK. If the
		// dialog is gone first, guard is null and the timer is removed without a click.
		connect(wait, &QTimer::timeout, this, [guard, wait] {
			auto *list = guard ? guard->findChild<QComboBox *>("cameraList") : nullptr;
			if (guard && (!list || list->count() == 0))
				return;
			wait->deleteLater();
			if (guard)
				guard->findChild<QDialogButtonBox *>("buttonBox")
				    ->button(QDialogButtonBox::Ok)
				    ->click();
		});
		wait->start(20);
	} else if (qobject_cast<BaicWindowCaptrue *>(shown) ||
		   qobject_cast<QFileDialog *>(shown)) {
		Report(QString("dialog %1").arg(shown->metaObject()->className()));
		static_cast<QDialog *>(shown)->reject();
	} else if (auto *playList = qobject_cast<MediaManagerDialog *>(shown)) {
		Report("dialog play-list");
		if (kind == "dialog") {
			// The window closes with the play-list still open over it.
			QTimer::singleShot(100, window, [this] { window->close(); });
		} else {
			playList->reject();
		}
	} else {
		return false;
	}
	return true;
}

void ShutdownScenario::Poll()
{
	// A step runs while no dialog of the last one is open.
	if (!window || busy || QApplication::activeModalWidget())
		return;
	// A step may run an event loop of its own, for instance when closing the window asks a
	// question, and the timer keeps firing in it. The flag stops such a tick from starting the
	// next step inside this one.
	busy = true;
	Step();
	busy = false;
}

// Looks through the filters of the source on output channel 2 for the speech filter and asks it
// for its state. Being ready isn't enough: its "heard" count must be above 0 as well, so that
// sound has reached it. With no source or no such filter the answer is false.
bool ShutdownScenario::SpeechFilterReady() const
{
	OBSSourceAutoRelease microphone = obs_get_output_source(2);
	bool ready = false;
	if (microphone)
		obs_source_enum_filters(
			microphone,
			[](obs_source_t *, obs_source_t *filter, void *param) {
				if (strcmp(obs_source_get_id(filter), EngineSourceIds::SpeechRecognitionFilter) != 0)
					return;
				calldata_t data;
				calldata_init(&data);
				proc_handler_call(obs_source_get_proc_handler(filter), "get_state", &data);
				*static_cast<bool *>(param) = calldata_bool(&data, "ready") && calldata_int(&data, "heard") > 0;
				calldata_free(&data);
			},
			&ready);
	return ready;
}

// Adds two text sources and then changes the first. Steps 1 and 2 wait for the panel to list 1 and
// 2 sources, so nothing is added or edited before the previous addition shows.
void ShutdownScenario::EditStep()
{
	SourceControlWidget *panel = window->SourceControl();
	switch (step) {
	case 0:
		++step;
		window->AddSourceById(EngineSourceIds::Text);
		Report("scenario text added");
		break;
	case 1:
		// The text as the host picked it: the list's only item.
		if (panel->SourceCount() != 1)
			break;
		++step;
		window->AddSourceById(EngineSourceIds::Text);
		break;
	case 2: {
		if (panel->SourceCount() != 2)
			break;
		++step;
		// The first text, now under the second: moved, cropped, hidden, and put on top.
		OBSSceneItem first = panel->FindSceneItemById(EngineSourceIds::Text);
		vec2 position;
		vec2_set(&position, 123.0f, 45.0f);
		obs_sceneitem_set_pos(first, &position);
		// The crop's fields are left, top, right and bottom, so this cuts 7 pixels off the left
		// side.
		obs_sceneitem_crop crop = {7, 0, 0, 0};
		obs_sceneitem_set_crop(first, &crop);
		obs_sceneitem_set_visible(first, false);
		obs_sceneitem_set_order(first, OBS_ORDER_MOVE_TOP);
		Report(QString("scenario edited %1").arg(obs_source_get_name(obs_sceneitem_get_source(first))));
		break;
	}
	default:
		break;
	}
}

void ShutdownScenario::Step()
{
	if (kind == "edit") {
		EditStep();
		return;
	}
	if (kind == "dialog") {
		// The counter moves on at every tick, so the play-list is opened on the first one alone;
		// Answer closes the window once it shows.
		if (step++ == 0)
			QTimer::singleShot(0, window, [this] { window->OnOpenMediaManager(); });
		return;
	}
	if (kind == "captions") {
		if (step == 0 && SpeechFilterReady()) {
			++step;
			Report("scenario captions heard");
			window->close();
		}
		return;
	}
	if (kind == "reconnect") {
		if (step == 0 && SawReconnecting()) {
			++step;
			Report("scenario reconnecting");
			window->close();
		}
		return;
	}
	// Live: each dialog in turn, then the live, then the close while live.
	const char *sources[] = {EngineSourceIds::Camera, EngineSourceIds::WindowCapture,
				 EngineSourceIds::Image};
	switch (step) {
	case 0:
		++step;
		// Posted rather than called: a dialog running its own loop inside Step would keep busy set
		// until it closed. This way Poll returns first, and the open modal dialog itself holds
		// back the next step.
		QTimer::singleShot(0, window, [this] {
			window->GetTitleBar()->findChild<QPushButton *>("selectModeBtn")->click();
		});
		break;
	case 1:
	case 2:
	case 3: {
		// Steps 1 to 3 map to entries 0 to 2, so step 1 adds the camera and step 3 the image. The
		// id is picked before the counter moves, and captured by value because the array is gone
		// when the posted call runs.
		const char *id = sources[step - 1];
		++step;
		QTimer::singleShot(0, window, [this, id] { window->AddSourceById(id); });
		break;
	}
	case 4:
		++step;
		QTimer::singleShot(0, window, [this] { window->OnOpenMediaManager(); });
		break;
	case 5:
		++step;
		Report("scenario going live");
		window->OutputControl()->StreamButton()->click();
		break;
	case 6:
		// Going live takes a while after the click, so this step repeats until the stream button's
		// mode is "end". Moving the counter then keeps the report and the close from happening
		// twice.
		if (!IsLive())
			break;
		++step;
		Report("scenario live");
		// Asks whether to end the live; the driver confirms.
		QTimer::singleShot(0, window, [this] { window->close(); });
		break;
	default:
		break;
	}
}
