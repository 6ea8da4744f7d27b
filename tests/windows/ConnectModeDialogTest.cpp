// The stage-connection dialog over a signed-in host's room client: what its buttons send to
// the room, how it follows the room's acknowledgement and the stage's users, and the
// layout it hands to the window.

#include "BasicMsgBox.h"
#include "BasicTips.h"
#include "ConnectModeDialog.h"
#include "OBSApp.h"
#include "TileTestSupport.h"
#include "ToolButton.h"

#include <QApplication>
#include <QButtonGroup>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <RtcMixLayout.h>

#include <functional>
#include <memory>

namespace
{

class ConnectModeDialogTest : public TileFixture
{
protected:
	void SetUp() override
	{
		TileFixture::SetUp();
		ClearTrace();
	}
	void TearDown() override
	{
		dialog.reset();
		TileFixture::TearDown();
	}
	void MakeDialog()
	{
		dialog = std::make_unique<ConnectModeDialog>(window.get());
		QObject::connect(dialog.get(), &ConnectModeDialog::VideoLayoutChosen,
				 [this](int layout) { layouts.push_back(layout); });
	}
	template <typename T> T *Child(const char *name) const
	{
		T *child = dialog->findChild<T *>(QString::fromLatin1(name));
		EXPECT_NE(child, nullptr) << name;
		return child;
	}
	QString Status() const { return Child<QLabel>("videoConnectStatusLabel")->text(); }
	// Answers the next message box that shows, in its own loop, and notes its text.
	void AnswerNextBox(bool accept)
	{
		auto *timer = new QTimer(qApp);
		QObject::connect(timer, &QTimer::timeout, [this, timer, accept]() {
			for (QWidget *widget : QApplication::topLevelWidgets()) {
				auto *box = qobject_cast<BasicMsgBox *>(widget);
				if (!box || !box->isVisible())
					continue;
				timer->stop();
				timer->deleteLater();
				boxText = box->findChild<QLabel *>("label")->text();
				accept ? box->accept() : box->reject();
				return;
			}
		});
		timer->start(20);
	}
	static std::string OpenMessage(const char *type, const char *status)
	{
		return std::string(
			   R"(message:{"EVENT": "OPEN_MICROPHONE", "roomId": "c100002", )") +
		       R"("teacherId": "self", "type": ")" + type + R"(", "status": ")" + status +
		       R"("})";
	}

	std::unique_ptr<ConnectModeDialog> dialog;
	std::vector<int> layouts;
	QString boxText;
};

} // namespace

TEST_F(ConnectModeDialogTest, StartsClosedWithVideoAndTheStripAndTheStageCount)
{
	AddGuest("g1", "guest", "Guest 1");
	ASSERT_TRUE(Join("g1"));
	MakeDialog();
	EXPECT_FALSE(dialog->IsOpen());
	EXPECT_EQ(Child<QPushButton>("connectBtn")->text(), QTStr("OpenConnect"));
	EXPECT_TRUE(Child<ToolButton>("videoConnectBtn")->isChecked());
	EXPECT_TRUE(Child<QRadioButton>("videoConnectRadioBtn")->isChecked());
	EXPECT_TRUE(Child<ToolButton>("masterLayoutBtn")->isChecked());
	EXPECT_EQ(dialog->size(), QSize(560, 395));
	// Titled after its button, not after the output-mode dialog.
	EXPECT_EQ(dialog->findChild<QLabel *>("titleLabel")->text(), QTStr("AVConnect"));
	// And so named in the desktop's window lists, not after its form.
	EXPECT_EQ(dialog->windowTitle(), QTStr("AVConnect"));
	EXPECT_EQ(Status(), QTStr("VideoConnectStatus").arg(1));
	auto *layoutGroup = Child<QButtonGroup>("layoutGroup");
	EXPECT_EQ(layoutGroup->id(Child<ToolButton>("masterLayoutBtn")), 0);
	EXPECT_EQ(layoutGroup->id(Child<ToolButton>("mutiLayoutBtn")), 2);
	EXPECT_EQ(Child<QButtonGroup>("modeGroup")->id(Child<ToolButton>("audioConnectBtn")), 0);
}

// The mode the host picks goes to the room as the connection's type; the dialog opens
// only on the room's acknowledgement, and then the other mode cannot be picked.
TEST_F(ConnectModeDialogTest, OpeningSendsTheChosenModeAndWaitsForTheRoom)
{
	MakeDialog();
	Child<QRadioButton>("audioConnectRadioBtn")->click();
	EXPECT_TRUE(Child<ToolButton>("audioConnectBtn")->isChecked()) << "both kinds agree";
	Child<ToolButton>("videoConnectBtn")->click();
	EXPECT_TRUE(Child<QRadioButton>("videoConnectRadioBtn")->isChecked());

	Child<QPushButton>("connectBtn")->click();
	EXPECT_EQ(Sent(), (std::vector<std::string>{OpenMessage("video", "open")}));
	EXPECT_FALSE(dialog->IsOpen()) << "nothing changes before the room answers";
	ASSERT_TRUE(AckFront());
	ASSERT_TRUE(WaitFor([&] { return dialog->IsOpen(); }));
	EXPECT_EQ(Child<QPushButton>("connectBtn")->text(), QTStr("CloseConnect"));
	EXPECT_FALSE(Child<ToolButton>("audioConnectBtn")->isEnabled());
	EXPECT_FALSE(Child<QRadioButton>("audioConnectRadioBtn")->isEnabled());
	EXPECT_TRUE(Child<ToolButton>("videoConnectBtn")->isEnabled());

	// Clicking the checked mode while open only says why nothing changes.
	Child<ToolButton>("videoConnectBtn")->click();
	QWidget *mainWidget = Child<QWidget>("mainWidget");
	ASSERT_TRUE(WaitFor([&] {
		for (BasicTips *tip : mainWidget->findChildren<BasicTips *>())
			for (QLabel *label : tip->findChildren<QLabel *>())
				if (label->text() == QTStr("MsgBox.ConnectModeChange"))
					return true;
		return false;
	}));
	EXPECT_TRUE(Child<ToolButton>("videoConnectBtn")->isChecked());

	// Closed with nobody on the stage: no question.
	Child<QPushButton>("connectBtn")->click();
	EXPECT_EQ(Sent(), (std::vector<std::string>{OpenMessage("video", "close")}));
	ASSERT_TRUE(AckFront());
	ASSERT_TRUE(WaitFor([&] { return !dialog->IsOpen(); }));
	EXPECT_TRUE(Child<ToolButton>("audioConnectBtn")->isEnabled());
	EXPECT_EQ(Child<QPushButton>("connectBtn")->text(), QTStr("OpenConnect"));
}

TEST_F(ConnectModeDialogTest, ClosingWithUsersOnTheStageAsksFirst)
{
	MakeDialog();
	for (const char *id : {"g1", "g2", "g3"}) {
		AddGuest(id, "guest", id);
		ASSERT_TRUE(Join(id));
	}
	Drain();
	EXPECT_EQ(Status(), QTStr("VideoConnectStatus").arg(3));
	dialog->OnOpenRoomConnect(true);

	// Declined: the connection stays open and nothing is sent.
	AnswerNextBox(false);
	Child<QPushButton>("connectBtn")->click();
	EXPECT_EQ(boxText, QTStr("MsgBox.CloseAVConnect").arg(3));
	EXPECT_TRUE(Sent().empty());
	EXPECT_TRUE(dialog->IsOpen());

	AnswerNextBox(true);
	Child<QPushButton>("connectBtn")->click();
	EXPECT_EQ(Sent(), (std::vector<std::string>{OpenMessage("video", "close")}));

	// The stage emptied by the room (its output left the channel): the count is 0 whatever
	// it was, and a leave reported after that leaves it there.
	RaiseRtc(0);
	ASSERT_TRUE(WaitFor([&] { return Status() == QTStr("VideoConnectStatus").arg(0); }));
	RaiseRtc(2, "g1", 0, true);
	Drain();
	EXPECT_EQ(dialog->ConnectedCount(), 0);
}

// The count is the stage's: a join the RTC output reports again for a user already on the
// stage (the UCloud output reports one for each stream it subscribes) counts once, so once
// the closed stage's guests have left the dialog says nobody is on it.
TEST_F(ConnectModeDialogTest, TheCountFollowsTheStageWhateverTheJoinsReported)
{
	MakeDialog();
	dialog->OnOpenRoomConnect(true);
	for (const char *id : {"g1", "g2"}) {
		AddGuest(id, "guest", id);
		ASSERT_TRUE(Join(id));
		RaiseRtc(2, id, 0, false);
	}
	Drain();
	EXPECT_EQ(Status(), QTStr("VideoConnectStatus").arg(2));

	dialog->OnOpenRoomConnect(false);
	for (const char *id : {"g1", "g2"})
		ASSERT_TRUE(Leave(id));
	Drain();
	EXPECT_EQ(dialog->ConnectedCount(), 0);
	EXPECT_EQ(Status(), QTStr("VideoConnectStatus").arg(0));
}

// Either kind of layout button hands the window the layout id at once, open or not.
TEST_F(ConnectModeDialogTest, LayoutChoicesReachTheWindowAtOnce)
{
	MakeDialog();
	Child<QRadioButton>("mutiLayoutRadioBtn")->click();
	EXPECT_TRUE(Child<ToolButton>("mutiLayoutBtn")->isChecked());
	Child<ToolButton>("masterLayoutBtn")->click();
	EXPECT_TRUE(Child<QRadioButton>("masterLayoutRadioBtn")->isChecked());
	dialog->OnOpenRoomConnect(true);
	Child<ToolButton>("mutiLayoutBtn")->click();
	EXPECT_EQ(layouts,
		  (std::vector<int>{int(StageViewLayout::Grid), int(StageViewLayout::Strip),
				    int(StageViewLayout::Grid)}));
}

TEST_F(ConnectModeDialogTest, TheLiveStoppingClosesARunningDialog)
{
	MakeDialog();
	QTimer::singleShot(50, [this]() { dialog->OnRoomStop(0); });
	QTimer::singleShot(5000, [this]() { dialog->reject(); });
	QElapsedTimer clock;
	clock.start();
	dialog->exec();
	EXPECT_LT(clock.elapsed(), 4000);
}
