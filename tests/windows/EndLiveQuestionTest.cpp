// End Live asks one question in every window, worded for the end of the live, over the
// window it was pressed in: the single host's window (100001), the classroom (100002), the
// cloud class (100003) and the share toolbar opened from each. A no leaves the live on;
// closing while live keeps its own question. <build>/screenshots/end-live-<scene>.png and
// end-live-toolbar-<scene>.png show each question over its window.

#include "ClassWindowFixture.h"
#include "BasicMsgBox.h"
#include "EngineEventObserve.h"
#include "EventLoopWait.h"
#include "MainWindowFixture.h"
#include "MonitorLiveDialog.h"
#include "OBSApp.h"
#include "OutputControlWidget.h"
#include "ScreenshotFolder.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>

#include <algorithm>
#include <functional>

#include <enginekit/LiveCoreEngine.h>
#include <enginekit/testing/EngineProbe.h>

namespace
{

struct Scene {
	const char *name;
	const char *channel;
	const char *password;
	const char *windowClass;
};

const Scene scenes[] = {
    {"studio", "100001", "alone-t", "BasicLiveHelper"},
    {"classroom", "100002", "top-t", "ZovodaRidudMainWindow"},
    {"cloud-class", "100003", "ppt-t", "RudorEruzaMainWindow"},
};

// What a press asked, as the box showed it.
struct Question {
	bool asked = false;
	QString name;
	QString text;
	QString yes;
	QString no;
	QRect box;
};

class EndLiveQuestionTest : public ClassWindowFixture, public testing::WithParamInterface<int>
{
protected:
	void TearDown() override
	{
		if (window && window->ShareDialog())
			window->ShareDialog()->close();
		EngineProbe::ForceActive(-1);
		if (EngineEventObserve *hub = EngineEventObserve::Instance())
			hub->PostRoomStop(0);
		ClassWindowFixture::TearDown();
	}

	const Scene &Current() const { return scenes[GetParam()]; }

	// Runs press, reads the question it brings and answers it with the button, taking a
	// screenshot of `shown` (a window) with the box over it.
	Question Ask(const std::function<void()> &press, QDialogButtonBox::StandardButton answer,
		     QWidget *shown, const QString &shot)
	{
		Question question;
		QPointer<QTimer> watch =
		    MainWindowFixture::WhenShown<BasicMsgBox>([&](BasicMsgBox *box) {
			    ScreenshotFolder::ShowsOnScreen(box);
			    question.asked = true;
			    question.name = box->objectName();
			    question.text = box->findChild<QLabel *>("label")->text();
			    auto *buttons = box->findChild<QDialogButtonBox *>("buttonBox");
			    question.yes = buttons->button(QDialogButtonBox::Ok)->text();
			    question.no = buttons->button(QDialogButtonBox::Cancel)->text();
			    question.box = box->frameGeometry();
			    if (!shot.isEmpty())
				    shots.Take(shown, shot, question.box);
			    buttons->button(answer)->click();
		    });
		press();
		ProcessEventsUntil([&] { return question.asked; }, 1000);
		delete watch.data();
		return question;
	}

	ScreenshotFolder shots;
};

TEST_P(EndLiveQuestionTest, EndLiveAsksTheSameQuestionOverItsOwnWindow)
{
	ASSERT_NO_FATAL_FAILURE(SignIn(Current().channel, Current().password));
	ASSERT_TRUE(OpenWindow());
	ASSERT_STREQ(window->metaObject()->className(), Current().windowClass);
	// Live, as far as the window and the engine tell.
	EngineProbe::StartRecording();
	EngineProbe::ClearCalls();
	EngineProbe::ForceActive(1);
	EngineEventObserve::Instance()->PostRoomStart(true, 0);
	QPushButton *end = window->OutputControl()->StreamButton();
	ASSERT_TRUE(ProcessEventsUntil([&] { return end->property("mode").toString() == "end"; }));
	ASSERT_TRUE(ScreenshotFolder::ShowPainted(window));

	const QString wanted = QTStr("Basic.MsgBox.WarningText")
				   .arg(QTStr("Basic.MsgBox.Current"), QTStr("Basic.MsgBox.Living"),
					QTStr("Basic.MsgBox.AskEndLive"));
	auto expectEndLiveQuestion = [&](const Question &question, const char *where) {
		ASSERT_TRUE(question.asked) << where << ": End Live asked nothing";
		EXPECT_EQ(question.name.toStdString(), "endLiveQuestion") << where;
		EXPECT_EQ(question.text.toStdString(), wanted.toStdString()) << where;
		EXPECT_EQ(question.yes.toStdString(), QTStr("LiveEnd").toStdString()) << where;
		EXPECT_EQ(question.no.toStdString(),
			  QTStr("Basic.MsgBox.Live.ContinueLive").toStdString())
		    << where;
	};

	// The window's End Live: over the window; no keeps the live on.
	const Question inWindow = Ask([&] { end->click(); }, QDialogButtonBox::Cancel, window,
				      QString("end-live-%1").arg(Current().name));
	expectEndLiveQuestion(inWindow, "the window");
	EXPECT_TRUE(window->frameGeometry().contains(inWindow.box))
	    << "the box at " << inWindow.box.x() << "," << inWindow.box.y();
	EXPECT_TRUE(end->isEnabled());
	EXPECT_FALSE(EngineProbe::WasCalled("StopStreamOutput"));

	// Closing while live asks its own question.
	const Question closing =
	    Ask([&] { window->close(); }, QDialogButtonBox::Cancel, nullptr, QString());
	ASSERT_TRUE(closing.asked);
	EXPECT_TRUE(closing.text.contains(QTStr("Basic.MsgBox.AskCloseLive")))
	    << closing.text.toStdString();
	ASSERT_TRUE(window);
	EXPECT_TRUE(window->isVisible());

	// The share toolbar's End Live: over the toolbar at the top of the screen, where the
	// host pressed it (the main window is hidden meanwhile).
	QMetaObject::invokeMethod(window, "OnCreateMonitorLive");
	QPointer<MonitorLiveDialog> share = window->ShareDialog();
	ASSERT_TRUE(share);
	QWidget *toolbar = share->ToolBarWindow();
	ASSERT_TRUE(ScreenshotFolder::ShowPainted(toolbar));
	auto *start = toolbar->findChild<QPushButton *>("startLiveBtn");
	ASSERT_EQ(start->property("mode").toString(), "stop");
	ASSERT_EQ(start->text().toStdString(), QTStr("LiveEnd").toStdString());
	// In the red of a stop.
	EXPECT_EQ(start->palette().color(QPalette::Button), QColor("#d93c41"));
	const Question onToolbar = Ask([&] { start->click(); }, QDialogButtonBox::Cancel, toolbar,
				       QString("end-live-toolbar-%1").arg(Current().name));
	expectEndLiveQuestion(onToolbar, "the share toolbar");
	const QRect bar = toolbar->frameGeometry();
	EXPECT_TRUE(onToolbar.box.intersects(bar) && onToolbar.box.left() < bar.center().x() &&
		    onToolbar.box.right() > bar.center().x())
	    << "the box at " << onToolbar.box.x() << "," << onToolbar.box.y() << ", the toolbar at "
	    << bar.x() << "," << bar.y();
	EXPECT_TRUE(start->isEnabled());
	EXPECT_FALSE(EngineProbe::WasCalled("StopStreamOutput"));
}

INSTANTIATE_TEST_SUITE_P(Scenes, EndLiveQuestionTest, testing::Range(0, 3),
			 [](const testing::TestParamInfo<int> &info) {
				 std::string name = scenes[info.param].name;
				 name.erase(std::remove(name.begin(), name.end(), '-'), name.end());
				 return name;
			 });

} // namespace
