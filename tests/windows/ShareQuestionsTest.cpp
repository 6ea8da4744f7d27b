// While the screen is shared the main window is hidden and the host looks at the share
// toolbar: every question and message the host must answer meanwhile opens over the
// toolbar, on top and whole, and every toast lies under the toolbar, clear of its buttons.
// <build>/screenshots/share-box-<case>.png and share-toast-<case>.png show each over the
// toolbar.

#include "ScreenShareFixture.h"
#include "BasicMsgBox.h"
#include "BasicTips.h"
#include "EngineEventObserve.h"
#include "OBSApp.h"
#include "ScreenshotFolder.h"
#include "ToolBarSlide.h"
#include "UserActionMenu.h"
#include "ViewTips.h"

#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QLabel>

#include <enginekit/LiveEngineUser.h>
#include <enginekit/testing/EngineProbe.h>

#include <functional>
#include <memory>

namespace
{

class ShareQuestionsTest : public ScreenShareTest
{
protected:
	// Opens the share with the toolbar down in full, whatever the pointer does.
	QWidget *ShareWithToolbarDown()
	{
		OpenWindow();
		dialog = Share();
		if (!dialog)
			return nullptr;
		auto *slide = dialog->findChild<ToolBarSlide *>();
		slide->AutoHideTimer()->stop();
		slide->Show();
		EXPECT_TRUE(ProcessEventsUntil([&] { return Down(dialog); }, 5000));
		EXPECT_FALSE(window->isVisible());
		return dialog->ToolBarWindow();
	}
	// Where a box or toast lies against the toolbar, for a failure.
	static std::string Where(const QRect &shown, const QRect &toolbar)
	{
		auto text = [](const QRect &r) {
			return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " +
			       std::to_string(r.width()) + "x" + std::to_string(r.height());
		};
		return "at " + text(shown) + ", the toolbar at " + text(toolbar);
	}
	static IEngineEventHandler *EngineSide()
	{
		return static_cast<IEngineEventHandler *>(EngineEventObserve::Instance());
	}

	QPointer<MonitorLiveDialog> dialog;
	ScreenshotFolder shots;
};

struct BoxCase {
	const char *name;
	std::function<void()> bring;
	// The box's text begins so (a countdown may follow).
	QString text;
	QDialogButtonBox::StandardButton answer;
};

TEST_F(ShareQuestionsTest, EveryQuestionAndMessageOpensOverTheToolbar)
{
	QWidget *toolbar = ShareWithToolbarDown();
	ASSERT_TRUE(toolbar);
	EngineEventObserve *hub = EngineEventObserve::Instance();
	auto guest = std::make_shared<LiveEngineUser>();
	guest->SetNickName("Guest One");
	// The push's question is asked only while an output runs.
	EngineProbe::ForceActive(1);

	const BoxCase cases[] = {
	    {"cdn-failing", [] { EngineSide()->OnRtmpConnectStatus(2); },
	     QTStr("Basic.MsgBox.CDNStreamFailed"), QDialogButtonBox::Cancel},
	    {"stop-message", [hub] { hub->PostRoomStop(-5); }, QTStr("Basic.MsgBox.Disconnected"),
	     QDialogButtonBox::Ok},
	    {"invitation", [hub] { hub->PostLocalInviteRequest(); },
	     QTStr("Basic.MsgBox.CallInvite"), QDialogButtonBox::Cancel},
	    {"kick", [guest] { UserActionMenu::ConfirmKick(guest); },
	     QTStr("MsgBox.KickConfirmNamed").arg("Guest One"), QDialogButtonBox::Cancel},
	    // Last: the window closes after it.
	    {"removed", [hub] {
		     EngineProbe::ForceActive(-1);
		     hub->PostRoomExit(0);
	     },
	     QTStr("KickUserOff"), QDialogButtonBox::Ok},
	};
	for (const BoxCase &c : cases) {
		SCOPED_TRACE(c.name);
		ASSERT_TRUE(dialog);
		const QRect bar = toolbar->frameGeometry();
		bool asked = false;
		QPointer<QTimer> watch = WhenShown<BasicMsgBox>([&](BasicMsgBox *box) {
			asked = true;
			EXPECT_TRUE(ScreenshotFolder::ShowsOnScreen(box)) << "the box is not on top";
			const QRect shown = box->frameGeometry();
			EXPECT_TRUE(shown.intersects(bar) && shown.left() < bar.center().x() &&
				    shown.right() > bar.center().x())
			    << "the box is not over the toolbar: " << Where(shown, bar);
			EXPECT_TRUE(box->findChild<QLabel *>("label")->text().startsWith(c.text))
			    << box->findChild<QLabel *>("label")->text().toStdString();
			shots.Take(toolbar, QString("share-box-") + c.name, shown);
			box->findChild<QDialogButtonBox *>("buttonBox")->button(c.answer)->click();
		});
		c.bring();
		EXPECT_TRUE(ProcessEventsUntil([&] { return asked; }, 5000)) << "nothing was asked";
		delete watch.data();
	}
	// The removal closed the window, and the share with it.
	EXPECT_TRUE(ProcessEventsUntil([&] {
		QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
		return window.isNull() && dialog.isNull();
	}));
}

struct ToastCase {
	const char *name;
	std::function<void()> bring;
	QString text;
};

// The toast of that text that shows, or null.
BasicTips *ShownToast(const QString &text)
{
	for (QWidget *top : QApplication::topLevelWidgets()) {
		auto *tip = qobject_cast<BasicTips *>(top);
		auto *label = tip ? tip->findChild<QLabel *>("tipsLabel") : nullptr;
		if (label && tip->isVisible() && label->text() == text)
			return tip;
	}
	return nullptr;
}

TEST_F(ShareQuestionsTest, ToastsLieUnderTheToolbarClearOfItsButtons)
{
	QWidget *toolbar = ShareWithToolbarDown();
	ASSERT_TRUE(toolbar);
	EngineEventObserve *hub = EngineEventObserve::Instance();
	const ToastCase cases[] = {
	    {"room-lost", [hub] { hub->PostClientDisconnect("lost"); }, QTStr("SocketReconnecting")},
	    {"room-failed", [hub] { hub->PostClientFailed("refused"); },
	     QTStr("SocketConnectFaild")},
	    {"rtc-lost", [hub] { hub->PostRTCConnectStatus(1); }, QTStr("RtcConnectLost")},
	    {"view", [] { ShowViewTip(nullptr, QTStr("PlaybackMuted"), TipInfo); },
	     QTStr("PlaybackMuted")},
	};
	for (const ToastCase &c : cases) {
		SCOPED_TRACE(c.name);
		c.bring();
		BasicTips *tip = nullptr;
		ASSERT_TRUE(ProcessEventsUntil([&] { return (tip = ShownToast(c.text)) != nullptr; }))
		    << "no toast";
		const QRect bar = toolbar->frameGeometry();
		const QRect shown = tip->frameGeometry();
		EXPECT_GT(shown.top(), bar.bottom()) << Where(shown, bar);
		EXPECT_LE(std::abs(shown.center().x() - bar.center().x()), 1) << Where(shown, bar);
		for (QAbstractButton *button : toolbar->findChildren<QAbstractButton *>()) {
			if (!button->isVisible())
				continue;
			const QRect place(button->mapToGlobal(QPoint(0, 0)), button->size());
			EXPECT_FALSE(place.intersects(shown))
			    << button->objectName().toStdString() << " covered: "
			    << Where(shown, bar);
		}
		shots.Take(toolbar, QString("share-toast-") + c.name, shown);
		tip->close();
	}

	// The toolbar slides up to its sliver: the toast follows it up.
	hub->PostRTCConnectStatus(1);
	BasicTips *tip = nullptr;
	ASSERT_TRUE(ProcessEventsUntil([&] { return (tip = ShownToast(QTStr("RtcConnectLost"))); }));
	QPointer<BasicTips> guard = tip;
	dialog->findChild<ToolBarSlide *>()->Hide();
	ASSERT_TRUE(ProcessEventsUntil([&] { return Up(dialog); }, 5000));
	ASSERT_TRUE(guard);
	EXPECT_GT(tip->frameGeometry().top(), toolbar->frameGeometry().bottom());
	EXPECT_LT(tip->frameGeometry().top(), toolbar->frameGeometry().bottom() + 20)
	    << Where(tip->frameGeometry(), toolbar->frameGeometry());
	CloseShare(dialog);
}

} // namespace
