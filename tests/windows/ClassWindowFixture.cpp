/*
 * Carries a test from sign-in to a closed class window, with gtest calling SetUp and TearDown
 * around it. SignIn comes before OpenWindow, because the kind of window is read from the login.
 * OpenWindow stores the window in a QPointer, which the other methods check and CloseWindow
 * watches to learn that it is gone. Waits run the event loop, so timers can answer dialogs and act
 * on modal views meanwhile.
 */
#include "ClassWindowFixture.h"
#include "BasicMsgBox.h"
#include "EventLoopWait.h"
#include "FullScreenWidget.h"
#include "HttpTask.h"
#include "MainWindowFactory.h"
#include "OBSApp.h"
#include "OutputControlWidget.h"
#include "ProcessServices.h"
#include "RoomClient.h"
#include "RoomManager.h"
#include "SourceControlWidget.h"
#include "UsersTabWidget.h"
#include "WebViewWidget.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <enginekit/LiveCoreEngine.h>

#include <cstring>

void ClassWindowFixture::SetUp()
{
	ASSERT_TRUE(service.IsAvailable()) << service.Problem().toStdString();
	service.Reset();
	HttpTask::SetCaBundlePath(service.CaPath());
	roots = std::make_unique<ScopedXdgRoots>();
	LiveCoreEngine::GetEngine()->ResetOutputMode(OutputModeCDN);
}

void ClassWindowFixture::TearDown()
{
	// Closing may bring up a question, so the window goes while okAnswer still ticks, and before
	// the folders it used are dropped.
	CloseWindow();
	okAnswer.reset();
	ProcessServices::Stop();
	LiveCoreEngine::GetEngine()->ResetOutputMode(OutputModeCDN);
	roots.reset();
}

void ClassWindowFixture::EndLive()
{
	// The timer must run before the click below: a question with its own modal loop would hold the
	// click until something inside that loop answers it. With no live running, the timer alone is
	// left, ready for the close.
	okAnswer = std::make_unique<QTimer>();
	QObject::connect(okAnswer.get(), &QTimer::timeout, [] {
		for (QWidget *top : QApplication::topLevelWidgets()) {
			auto *box = qobject_cast<BasicMsgBox *>(top);
			auto *buttons = box && box->isVisible()
					    ? box->findChild<QDialogButtonBox *>("buttonBox")
					    : nullptr;
			if (buttons && buttons->button(QDialogButtonBox::Ok))
				buttons->button(QDialogButtonBox::Ok)->click();
		}
	});
	okAnswer->start(50);
	if (window && LiveCoreEngine::GetEngine()->IsActive()) {
		window->OutputControl()->StreamButton()->click();
		ProcessEventsUntil([] { return !LiveCoreEngine::GetEngine()->IsActive(); }, 20000);
	}
}

void ClassWindowFixture::SignIn(const char *channel, const char *account)
{
	ProcessServices::Start();
	std::string message;
	// A fatal failure here leaves only this method, so callers wrap it in ASSERT_NO_FATAL_FAILURE.
	ASSERT_EQ(RoomManager::GetInstance()->SyncLogin(channel, account, "", message), 0)
	    << message;
}

BasicMainWindow *ClassWindowFixture::OpenWindow()
{
	BasicMainWindow *created = CreateMainWindow(RoomClient::Login().liveSceneKind);
	EXPECT_TRUE(created);
	if (!created)
		return nullptr;
	created->setAttribute(Qt::WA_DeleteOnClose);
	window = created;
	App()->SetMainWindow(created);
	InitMainWindow(created);
	EXPECT_TRUE(QTest::qWaitForWindowExposed(created));
	EXPECT_TRUE(
	    ProcessEventsUntil([&] { return created->SourceControl()->SceneCount() >= 1; }, 10000));
	return created;
}

void ClassWindowFixture::CloseWindow()
{
	if (!window)
		return;
	window->close();
	ProcessEventsUntil(
	    [&] {
		    // Deferred deletes posted at this loop level are not handled by plain event
		    // processing, so they are sent by hand; otherwise the pointer would not turn null.
		    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
		    return window.isNull();
	    },
	    10000);
	App()->SetMainWindow(nullptr);
	ProcessServices::Stop();
}

QStringList ClassWindowFixture::ItemsOfKind(const char *id) const
{
	// The C callback cannot capture, so the wanted id and the names found travel through its data
	// pointer.
	struct Search {
		const char *id;
		QStringList names;
	} search{id, {}};
	OBSScene scene = window ? window->GetCurrentScene() : nullptr;
	if (!scene)
		return search.names;
	obs_scene_enum_items(
	    scene,
	    [](obs_scene_t *, obs_sceneitem_t *item, void *data) {
		    auto *found = static_cast<Search *>(data);
		    obs_source_t *source = obs_sceneitem_get_source(item);
		    if (std::strcmp(obs_source_get_id(source), found->id) == 0)
			    found->names << QString::fromUtf8(obs_source_get_name(source));
		    return true;
	    },
	    &search);
	return search.names;
}

void ClassWindowFixture::WhenFullScreenShown(QTimer &watch,
					     const std::function<void(FullScreenWidget *)> &action)
{
	// The action is copied but the timer is held by reference.
	QObject::connect(&watch, &QTimer::timeout, [&watch, action] {
		for (QWidget *top : QApplication::topLevelWidgets()) {
			auto *full = qobject_cast<FullScreenWidget *>(top);
			if (!full || !full->isVisible() || !QTest::qWaitForWindowExposed(full))
				continue;
			// Stopped first, since the action may run an event loop in which the timer would fire
			// again.
			watch.stop();
			action(full);
			return;
		}
	});
	watch.start(20);
}

bool ClassWindowFixture::WaitForChatPage(QWidget *window, int timeoutMs)
{
	auto *tabs = window->findChild<UsersTabWidget *>();
	WebViewWidget *chat = tabs ? tabs->findChild<WebViewWidget *>() : nullptr;
	if (!chat)
		return false;
	return ProcessEventsUntil(
	    [chat] {
		    if (!chat->isVisible() || !chat->IsWebPageShown())
			    return false;
		    const QPoint at = chat->mapToGlobal(QPoint(0, 0));
		    const QImage shown = chat->screen()
					     ->grabWindow(0, at.x(), at.y(), chat->width(),
							  chat->height())
					     .toImage();
		    // Every fourth pixel each way is compared with the top left one: a 400 by 300 chat
		    // gives 100 x 75 samples, and one that differs is enough. An empty grab has none and
		    // counts as blank.
		    for (int y = 0; y < shown.height(); y += 4)
			    for (int x = 0; x < shown.width(); x += 4)
				    if (shown.pixel(x, y) != shown.pixel(0, 0))
					    return true;
		    return false;
	    },
	    timeoutMs);
}
