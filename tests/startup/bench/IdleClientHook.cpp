/*
 * Drives the running program from inside its own event loop, one timed step after another, until
 * its camera delivers a picture. Each step is a poll that starts the next when its condition
 * holds: the window with a scene, then the camera dialog's answer beside the wait for the camera,
 * then the report. Nothing blocks, so the program goes on working between polls. No step has a
 * time limit; a condition that is never met leaves its poll running.
 */
#include "IdleClientHook.h"

#include "BasicLiveHelper.h"
#include "CameraCaptureDialog.h"
#include "OBSApp.h"
#include "SourceControlWidget.h"
#include "WidgetHelpers.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QTimer>

#include <obs.h>

#include <cstdio>
#include <cstring>
#include <functional>

namespace
{

// Null until the main window is visible and has at least one scene, so a caller can simply poll
// it.
BasicLiveHelper *ShownWindow()
{
	auto *window = qobject_cast<BasicLiveHelper *>(App()->GetMainWindow());
	return window && window->isVisible() && window->SourceControl()->SceneCount() >= 1
		   ? window
		   : nullptr;
}

// Polls every 50 ms until `step` says it is done.
void Every50Ms(std::function<bool()> step)
{
	auto *timer = new QTimer(qApp);
	QObject::connect(timer, &QTimer::timeout, timer, [timer, step] {
		if (step()) {
			timer->stop();
			// Deleted later, since this still runs inside the timer's own signal.
			timer->deleteLater();
		}
	});
	timer->start(50);
}

// Picks the first camera (the Test Camera) once the dialog lists it, and confirms.
void AnswerCameraDialog()
{
	Every50Ms([] {
		for (QWidget *widget : QApplication::topLevelWidgets()) {
			auto *dialog = qobject_cast<CameraCaptureDialog *>(widget);
			auto *list = dialog ? dialog->findChild<QComboBox *>("cameraList") : nullptr;
			if (!dialog || !dialog->isVisible() || !list || list->count() == 0)
				continue;
			list->setCurrentIndex(0);
			dialog->findChild<QDialogButtonBox *>("buttonBox")
			    ->button(QDialogButtonBox::Ok)
			    ->click();
			return true;
		}
		return false;
	});
}

bool CameraShows(BasicLiveHelper *window)
{
	OBSScene scene = window->GetCurrentScene();
	bool shows = false;
	obs_scene_enum_items(
	    scene,
	    [](obs_scene_t *, obs_sceneitem_t *item, void *data) {
		    // A width of 0 means the source has no picture yet, so being in the scene is not
		    // enough.
		    obs_source_t *source = obs_sceneitem_get_source(item);
		    if (std::strcmp(obs_source_get_id(source), "dshow_input") == 0 &&
			obs_sceneitem_visible(item) && obs_source_get_width(source) > 0)
			    *static_cast<bool *>(data) = true;
		    return true;
	    },
	    &shows);
	return shows;
}

void ReportReady(BasicLiveHelper *window)
{
	obs_video_info ovi = {};
	obs_get_video_info(&ovi);
	const QSize preview = GetWidgetPixelSize(window->GetPreview());
	// Whole frames only: 30000/1001 prints as 29; a zero denominator prints 0.
	std::printf("ready %u %u %u %d %d\n", ovi.base_width, ovi.base_height,
		    ovi.fps_den ? ovi.fps_num / ovi.fps_den : 0, preview.width(), preview.height());
	std::fflush(stdout);
}

void Start()
{
	Every50Ms([] {
		BasicLiveHelper *window = ShownWindow();
		if (!window)
			return false;
		// Polling must already run when the dialog opens, because AddSourceById does not return
		// while the dialog's loop runs.
		AnswerCameraDialog();
		// The dialog runs its own loop: from a turn of the event loop, not this timer's.
		QTimer::singleShot(0, window, [window] { window->AddSourceById("dshow_input"); });
		Every50Ms([window] {
			if (!CameraShows(window))
				return false;
			ReportReady(window);
			return true;
		});
		return true;
	});
}

} // namespace

void InstallIdleClientHook()
{
	QTimer::singleShot(0, qApp, &Start);
}
