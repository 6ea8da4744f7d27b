/*
 * Tests the participants panel as a user works it: the search box, the mute-all switch and the
 * online count it passes on. The room client is signed in with the local service as its chat host,
 * so a search goes out as a real request and gets the answer the test prepared. User lists are
 * handed straight to the room, and mode changes are posted as engine events. A test has to sign in
 * before it lists users or searches.
 */
#include "ParticipantTestSupport.h"

#include "EngineEventObserve.h"
#include "OBSApp.h"
#include "RoomHelpers.h"
#include "UsersListView.h"
#include "UsersListWidget.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <enginekit/LiveCoreEngine.h>
#include <enginekit/testing/EngineProbe.h>

#include <gtest/gtest.h>

namespace
{

// Stands in for the users tab panel: hears the panel's count.
class CountReceiver : public QWidget
{
	Q_OBJECT

public:
	QList<int> counts;
	QList<qint64> times;
	QElapsedTimer clock;

public slots:
	// Both lists grow together, so times[i] is the moment at which counts[i] arrived.
	void OnUsersCount(int totalCount)
	{
		counts << totalCount;
		times << clock.elapsed();
	}
};

// The panel over a room client signed in against the local service, which answers the
// user search.
class UsersListWidgetTest : public RoomServiceFixture
{
protected:
	void SetUp() override
	{
		RoomServiceFixture::SetUp();
		// A failed ASSERT in the base SetUp only returns from that function. Without this check,
		// the panel would be built on a fixture that is not ready.
		if (HasFatalFailure())
			return;
		LiveCoreEngine::GetEngine()->ResetOutputMode(OutputModeRTC);
		panel = std::make_unique<UsersListWidget>();
		panel->resize(360, 400);
		panel->show();
		// The controls are looked up by object name, so renaming one in the panel leaves a null
		// pointer here.
		search = panel->findChild<QLineEdit *>("searchEdit");
		cancel = panel->findChild<QPushButton *>("cancelSearch");
		muteAll = panel->findChild<QToolButton *>("muteAllAudio");
	}
	void TearDown() override
	{
		// The panel is destroyed first, while the room below it still exists.
		panel.reset();
		EngineProbe::ForceActive(-1);
		RoomFixture::TearDown();
	}
	// The reply is parsed into the room before the login event is posted, so whoever hears the
	// event finds the new role and host in place. A test may sign in again to change the role.
	void SignIn(const char *role)
	{
		std::string message;
		QJsonObject changes{{"role", role},
				    {"InteractUid", "self"},
				    {"teacherNickname", "Self"},
				    {"chatApiDomain", QString::fromStdString(service.ApiHost())}};
		ASSERT_EQ(room->ParseLoginData(Text(LoginReply(changes)), message), 0);
		EngineEventObserve::Instance()->PostClientLogin();
	}
	// The room's users-list reply with these students.
	void ListUsers(const QStringList &nicks)
	{
		// The host is not in the user list but is part of the count, hence the added 1. A user's
		// id is the nickname in lower case: "Ann" becomes "ann".
		QJsonArray users;
		for (const QString &nick : nicks)
			users.append(QJsonObject{
			    {"userId", nick.toLower()}, {"nick", nick}, {"userType", "student"}});
		QJsonObject reply{{"count", nicks.size() + 1}, {"userlist", users}};
		room->OnUsersListComplete(true, QJsonDocument(reply).toJson());
	}
	// The search answers with these users.
	void SearchAnswers(const QStringList &ids)
	{
		// Each entry of the data array is a string that itself contains JSON, not a nested object.
		QJsonArray data;
		for (const QString &id : ids)
			data.append(
			    QString(R"({"userId":"%1","userType":"student","nick":"x"})").arg(id));
		service.AddRule(QJsonObject{{"path", "/front/searchUserList"},
					    {"json", QJsonObject{{"data", data}}}});
	}
	// Reads the model of the view, so the ids come back filtered and in the order shown.
	QStringList Shown() const
	{
		QStringList ids;
		QAbstractItemModel *model = panel->List()->model();
		for (int row = 0; row < model->rowCount(); ++row)
			ids << QString::fromStdString(model->index(row, 0)
							  .data(Qt::UserRole)
							  .value<SharedUserPtr>()
							  ->UserUniqueId());
		return ids;
	}
	void TypeAndReturn(const QString &text)
	{
		search->setText(text);
		QTest::keyClick(search, Qt::Key_Return);
	}

	std::unique_ptr<UsersListWidget> panel;
	// These three belong to the panel and must not be used once it has been reset.
	QLineEdit *search = nullptr;
	QPushButton *cancel = nullptr;
	QToolButton *muteAll = nullptr;
};

} // namespace

TEST_F(UsersListWidgetTest, SearchSendsTheTrimmedTextAndEmptyReturnShowsEveryoneAgain)
{
	SignIn("teacher");
	ListUsers({"Ann", "Bob"});
	ASSERT_EQ(Shown().size(), 3);

	// The answer has to be in place before Return is pressed, since that sends the request.
	SearchAnswers({"ann"});
	TypeAndReturn("  Ann \t");
	QJsonObject request = service.WaitForRequest("/front/searchUserList", 5000);
	ASSERT_FALSE(request.isEmpty());
	// The recorded query is an array of name and value pairs. The typed "  Ann \t" must arrive as
	// exactly "Ann", without the blanks and the tab.
	bool nickSent = false;
	for (const QJsonValue &pair : request["query"].toArray())
		nickSent |= pair[0].toString() == "nick" && pair[1].toString() == "Ann";
	EXPECT_TRUE(nickSent) << QJsonDocument(request).toJson().toStdString();
	ASSERT_TRUE(WaitFor([&] { return Shown() == QStringList({"ann"}); }));
	EXPECT_TRUE(cancel->isVisible());

	TypeAndReturn("");
	// An empty search needs no answer from the service, so everyone is back at once and nothing is
	// waited for.
	EXPECT_EQ(Shown().size(), 3);
	EXPECT_FALSE(cancel->isVisible());
	// The mark on the user record is cleared too, not only the filter of the list.
	EXPECT_FALSE(room->FindUser("ann")->IsSearchUser());
}

TEST_F(UsersListWidgetTest, BlankSearchOnlyShowsTheCancelButton)
{
	SignIn("teacher");
	search->setText("   ");
	panel->on_searchButton_clicked();
	EXPECT_TRUE(cancel->isVisible());
	// The condition never holds, so this waits the full 300 ms and gives an unwanted request time
	// to arrive.
	WaitFor([] { return false; }, 300);
	EXPECT_TRUE(service.Requests("/front/searchUserList").isEmpty());

	// Cancel keeps the text in the box.
	panel->on_cancelSearch_clicked();
	EXPECT_FALSE(cancel->isVisible());
	EXPECT_EQ(search->text(), "   ");
}

TEST_F(UsersListWidgetTest, MuteAllIsTheHostsSwitchInRtcModeAndFollowsTheRoom)
{
	SignIn("guest");
	panel->UpdateMuteAllVisible(OutputModeRTC);
	EXPECT_FALSE(muteAll->isVisible());

	SignIn("teacher");
	panel->UpdateMuteAllVisible(OutputModeRTC);
	EXPECT_TRUE(muteAll->isVisible());
	panel->UpdateMuteAllVisible(OutputModeCDN);
	EXPECT_FALSE(muteAll->isVisible());
	panel->UpdateMuteAllVisible(OutputModeRTC);

	// A QIcon does not tell which file it came from, so both icons are drawn at the same size and
	// compared by pixels.
	auto iconIs = [&](const char *path) {
		return muteAll->icon().pixmap(24, 14).toImage() ==
		       QIcon(QLatin1String(path)).pixmap(24, 14).toImage();
	};
	ASSERT_TRUE(iconIs(":/res/images/common/switch_off_grey.svg"));
	EngineEventObserve::Instance()->PostAVConnectMode(2);
	EXPECT_TRUE(iconIs(":/res/images/common/switch_on.svg"));
	EngineEventObserve::Instance()->PostAVConnectMode(1);
	EXPECT_TRUE(iconIs(":/res/images/common/switch_off_grey.svg"));

	// Not streaming: a tip, nothing sent. Streaming with the switch on: an unmute.
	EngineProbe::ForceActive(0);
	muteAll->click();
	EXPECT_TRUE(Helpers(*room).queue.Requests().empty());
	EngineProbe::ForceActive(1);
	EngineEventObserve::Instance()->PostAVConnectMode(2);
	muteAll->click();
	ASSERT_EQ(Helpers(*room).queue.Requests().size(), 1u);
	// The switch was on, so the click must ask for the opposite.
	EXPECT_NE(Helpers(*room).queue.Requests().front().second.find("\"mute\": false"),
		  std::string::npos);
	// The click alone does not turn the icon; it changes when the room reports a new mode.
	EXPECT_TRUE(iconIs(":/res/images/common/switch_on.svg"));
}

TEST_F(UsersListWidgetTest, CountReachesTheTabPanelEveryTwoSeconds)
{
	SignIn("teacher");
	// The list is empty, so the 12 can only come from the room's own count.
	room->OnUsersListComplete(true, R"({"count":12,"userlist":[]})");
	CountReceiver tabs;
	tabs.clock.start();
	QObject::connect(panel.get(), &UsersListWidget::UsersCount, &tabs,
			 &CountReceiver::OnUsersCount);
	ASSERT_TRUE(WaitFor([&] { return tabs.counts.size() >= 2; }, 6000));
	EXPECT_EQ(tabs.counts.mid(0, 2), QList<int>({12, 12}));
	// Allows 1700 to 2300 ms between the first two counts, as timers are not exact.
	EXPECT_NEAR(tabs.times[1] - tabs.times[0], 2000, 300);
}

TEST_F(UsersListWidgetTest, TheCountIsNeverBelowTheRowsOfTheList)
{
	SignIn("teacher");
	// The room counts one online, while the list holds the host and three more.
	QJsonArray users;
	for (const char *nick : {"Ann", "Bob", "Cy"})
		users.append(QJsonObject{
		    {"userId", QString(nick).toLower()}, {"nick", nick}, {"userType", "student"}});
	room->OnUsersListComplete(
	    true, QJsonDocument(QJsonObject{{"count", 1}, {"userlist", users}}).toJson());
	ASSERT_EQ(Shown().size(), 4);
	CountReceiver tabs;
	QObject::connect(panel.get(), &UsersListWidget::UsersCount, &tabs,
			 &CountReceiver::OnUsersCount);
	ASSERT_TRUE(WaitFor([&] { return !tabs.counts.isEmpty(); }, 4000));
	// The larger number wins: the room says 1 and the list has 4 rows, so 4 is sent. In the test
	// before, the room's 12 was the larger.
	EXPECT_EQ(tabs.counts.first(), 4);
}

#include "UsersListWidgetTest.moc"
