/*
 * Sets up and clears away the state a main window test runs on: the local service, scoped folders,
 * the sign-in, the event recorder and the window. SetUp signs in but opens nothing; a test opens
 * its window itself and may close it, sign in and open another one. The helpers read the open
 * window or the recorder of the latest sign-in. Those that answer a dialog or menu are armed
 * before the call that opens it, because the answer has to run while that dialog or menu is up.
 */
#include "MainWindowFixture.h"
#include "BasicTips.h"
#include "CameraCaptureDialog.h"
#include "EngineEventObserve.h"
#include "EventLoopWait.h"
#include "HttpTask.h"
#include "OBSApp.h"
#include "ProcessServices.h"
#include "RoomManager.h"
#include "SourceControlWidget.h"

#include <QAction>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>

#include <enginekit/LiveCoreEngine.h>
#include <enginekit/testing/EngineProbe.h>

#include <util/config-file.h>

namespace
{

// Answers End Live's question with yes once it shows, from the question's own loop.
class EndLiveConfirmer : public QObject
{
public:
	EndLiveConfirmer() { qApp->installEventFilter(this); }
	bool eventFilter(QObject *watched, QEvent *event) override
	{
		// Queued, so accept runs after the show event has been delivered and not in the middle of
		// it.
		if (event->type() == QEvent::Show && watched->objectName() == "endLiveQuestion")
			QMetaObject::invokeMethod(watched, "accept", Qt::QueuedConnection);
		return false;
	}
};

} // namespace

void MainWindowFixture::SetUp()
{
	endLiveYes = std::make_unique<EndLiveConfirmer>();
	// A fatal failure here skips the test body but TearDown still runs, so TearDown has to cope
	// with a null recorder, null roots and no window.
	ASSERT_TRUE(service.IsAvailable()) << service.Problem().toStdString();
	service.Reset();
	HttpTask::SetCaBundlePath(service.CaPath());
	roots = std::make_unique<ScopedXdgRoots>();
	EngineProbe::StartRecording();
	EngineProbe::ClearCalls();
	LiveCoreEngine::GetEngine()->ResetOutputMode(OutputModeCDN);
	SignIn();
}

void MainWindowFixture::TearDown()
{
	EngineProbe::ForceActive(-1);
	CloseWindow();
	// A test that opened no window still leaves the services to the fixture.
	ProcessServices::Stop();
	recorder.reset();
	LiveCoreEngine::GetEngine()->ResetOutputMode(OutputModeCDN);
	endLiveYes.reset();
	// The application's global.ini outlives the test: the next test's channel starts in
	// the mode its sign-in gives.
	config_remove_value(App()->GetGlobalConfig(), "OutputMode", "100001");
	roots.reset();
}

void MainWindowFixture::SignIn()
{
	// As the program: the services first, then the sign-in.
	ProcessServices::Start();
	std::string message;
	ASSERT_EQ(RoomManager::GetInstance()->SyncLogin("100001", "alone-t", "", message), 0)
	    << message;
	// A second sign-in replaces the recorder, so Events then counts from that sign-in only.
	recorder = std::make_unique<EventRecorder>();
	recorder->SubscribeAll(EngineEventObserve::Instance());
}

BasicLiveHelper *MainWindowFixture::OpenWindow(bool init, BasicLiveHelper *created)
{
	if (!created)
		created = new BasicLiveHelper();
	OpenModeWindow(created, init);
	return created;
}

BasicMainWindow *MainWindowFixture::OpenModeWindow(BasicMainWindow *created, bool init)
{
	created->setAttribute(Qt::WA_DeleteOnClose);
	// Null when the window is of another mode; shown holds it in either case, so code for all
	// modes goes through shown.
	window = qobject_cast<BasicLiveHelper *>(created);
	shown = created;
	App()->SetMainWindow(created);
	if (!init)
		return created;
	created->InitWindow();
	// EXPECT, not ASSERT: a fatal assertion can't be used in a function that returns a value, so
	// the window is returned even after a failure.
	EXPECT_TRUE(QTest::qWaitForWindowExposed(created));
	EXPECT_TRUE(
	    ProcessEventsUntil([&] { return created->SourceControl()->SceneCount() >= 1; }, 10000));
	return created;
}

void MainWindowFixture::CloseWindow()
{
	if (!shown)
		return;
	shown->close();
	ProcessEventsUntil(
	    [&] {
		    // Plain event processing may leave a deferred delete pending, so it is sent by hand;
		    // otherwise shown might not become null before the timeout.
		    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
		    return shown.isNull();
	    },
	    10000);
	App()->SetMainWindow(nullptr);
	// As the program once its last window is gone.
	ProcessServices::Stop();
}

OBSSceneItem MainWindowFixture::Item(const char *name) const
{
	return shown ? shown->FindSceneItem(QString::fromUtf8(name)) : nullptr;
}

int MainWindowFixture::SourceCount() const
{
	return shown ? shown->SourceControl()->SourceCount() : 0;
}

QStringList MainWindowFixture::ItemNames() const
{
	QStringList names;
	OBSScene scene = shown ? shown->GetCurrentScene() : nullptr;
	if (!scene)
		return names;
	obs_scene_enum_items(
	    scene,
	    [](obs_scene_t *, obs_sceneitem_t *item, void *list) {
		    // The scene lists its items from the bottom up; prepending puts the topmost first.
		    // With A below B the result is B, A.
		    static_cast<QStringList *>(list)->prepend(
			QString::fromUtf8(obs_source_get_name(obs_sceneitem_get_source(item))));
		    return true;
	    },
	    &names);
	return names;
}

BasicTips *MainWindowFixture::WaitForToast(const QString &text, int timeoutMs) const
{
	// Stays null on a timeout; if several tips carry the text, the last one found wins.
	BasicTips *found = nullptr;
	ProcessEventsUntil(
	    [&] {
		    for (BasicTips *tip : shown->MainWidget()->findChildren<BasicTips *>()) {
			    auto *label = tip->findChild<QLabel *>("tipsLabel");
			    if (label && label->text() == text)
				    found = tip;
		    }
		    return found != nullptr;
	    },
	    timeoutMs);
	return found;
}

QStringList MainWindowFixture::Events(const char *event) const
{
	QStringList found;
	// One entry per call, its arguments joined by commas. A call without arguments still adds an
	// empty string, so the list's size is the number of calls.
	for (const EventRecorder::Call &call : recorder->calls())
		if (call.event == event)
			found << call.args.join(",");
	return found;
}

QString MainWindowFixture::CollectionPath() const
{
	return roots->configFile("sources/revaveruvoviz-100001.json");
}

QTimer *MainWindowFixture::ChooseFirstCamera()
{
	return WhenShown<CameraCaptureDialog>([](CameraCaptureDialog *dialog) {
		// The dialog lists the devices once its own loop runs.
		auto *list = dialog->findChild<QComboBox *>("cameraList");
		EXPECT_TRUE(QTest::qWaitFor([&] { return list && list->count() > 0; }, 5000));
		dialog->findChild<QDialogButtonBox *>("buttonBox")
		    ->button(QDialogButtonBox::Ok)
		    ->click();
	});
}

void MainWindowFixture::AddTestCamera()
{
	ChooseFirstCamera();
	window->AddSourceById("dshow_input");
}

void MainWindowFixture::AnswerEndLiveMyself()
{
	endLiveYes.reset();
}

void MainWindowFixture::ChooseFromMenu(const QString &text)
{
	// The text is captured by value because the menu shows after this function has returned.
	WhenShown<QMenu>([text](QMenu *menu) {
		for (QAction *action : menu->actions()) {
			if (action->text() == text) {
				action->trigger();
				menu->close();
				return;
			}
		}
		ADD_FAILURE() << "no menu entry " << text.toStdString();
		menu->close();
	});
}
