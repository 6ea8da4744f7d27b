#include "EngineEventObserve.h"
#include "EngineMetaTypes.h"
#include "LocalService.h"
#include "OBSApp.h"
#include "QStringPrinter.h"
#include "UsersListWidget.h"
#include "UsersTabWidget.h"
#include "WebTestSupport.h"
#include "WebViewWidget.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace
{

// The users tab panel built as the main window builds it, with the room's chat page from
// the local service in tabs 0, 3 and 4.
class UsersTabWidgetTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		ASSERT_TRUE(service.IsAvailable()) << service.Problem().toStdString();
		service.Reset();
		RegisterEngineMetaTypes();
		tabs = std::make_unique<UsersTabWidget>();
		chat = new WebViewWidget;
		tabs->AddTab(UsersTabWidget::ChatTab, chat);
		tabs->AddTab(UsersTabWidget::SourcesTab, new QWidget);
		tabs->AddTab(UsersTabWidget::MembersTab, new UsersListWidget);
		tabs->AddTab(UsersTabWidget::QuestionTab, nullptr);
		tabs->AddTab(UsersTabWidget::AskTab, nullptr);
		tabs->SelectTab(UsersTabWidget::ChatTab);
		tabs->resize(340, 560);
		tabs->show();
		ASSERT_TRUE(QTest::qWaitForWindowExposed(tabs.get()));
		webLabel = tabs->findChild<QLabel *>("webLabel");
		usersLabel = tabs->findChild<QLabel *>("usersLabel");
		zoomIn = tabs->findChild<QPushButton *>("fontZoomInBtn");
		zoomOut = tabs->findChild<QPushButton *>("fontZoomOutBtn");
		stack = tabs->findChild<QStackedWidget *>("stackedWidget");
	}
	void TearDown() override { tabs.reset(); }

	// Loads the room's chat page into the chat view; the tests that talk to the page call
	// it first.
	void LoadChatPage()
	{
		QSignalSpy loaded(chat, &WebViewWidget::LoadCompleteSignal);
		chat->LoadUrl(PageUrl(service, "/teacher/pptClient?channelId=100001&hash=x&ts=1"));
		ASSERT_TRUE(WaitUntil([&] { return loaded.count() >= 1; }, 45000));
		ASSERT_TRUE(WaitForPageTexts(service, "chat", "load", 1));
	}

	// What the page got from the program, waiting until it got count texts.
	QStringList Received(int count)
	{
		EXPECT_TRUE(WaitForPageTexts(service, "chat", "recv", count));
		return PageTexts(service, "chat", "recv");
	}
	bool Active(int id) const { return tabs->TabButton(id)->property("active").toBool(); }

	LocalService service;
	std::unique_ptr<UsersTabWidget> tabs;
	WebViewWidget *chat = nullptr;
	QLabel *webLabel = nullptr;
	QLabel *usersLabel = nullptr;
	QPushButton *zoomIn = nullptr;
	QPushButton *zoomOut = nullptr;
	QStackedWidget *stack = nullptr;
};

} // namespace

TEST_F(UsersTabWidgetTest, QuestionAndAskTabsShowTheChatPageWithTheirPanel)
{
	LoadChatPage();
	// (The chat tab's own message went out while the page was loading; the page starts on
	// its chat panel anyway.)
	QTest::mouseClick(tabs->TabButton(UsersTabWidget::QuestionTab), Qt::LeftButton);
	EXPECT_EQ(stack->currentIndex(), 0);
	EXPECT_EQ(webLabel->text(), QTStr("QuestionAnswerTitle"));
	EXPECT_EQ(Received(1).value(0), R"({"EVENT": "SWITCH_WEB_PANEL", "type": "qa"})");

	tabs->SelectTab(UsersTabWidget::AskTab);
	EXPECT_EQ(stack->currentIndex(), 0);
	EXPECT_EQ(webLabel->text(), QTStr("Ask"));
	EXPECT_EQ(Received(2).value(1), R"({"EVENT": "SWITCH_WEB_PANEL", "type": "ask"})");

	// The sources and participants tabs have pages of their own and leave the chat be.
	tabs->SelectTab(UsersTabWidget::SourcesTab);
	EXPECT_EQ(stack->currentIndex(), 1);
	tabs->SelectTab(UsersTabWidget::MembersTab);
	EXPECT_EQ(stack->currentIndex(), 2);
	EXPECT_EQ(webLabel->text(), QTStr("Ask"));
	// A message sent after the switches reaches the page after anything they sent it.
	chat->SendWebMessage(R"({"marker": 1})");
	EXPECT_EQ(Received(3), QStringList({R"({"EVENT": "SWITCH_WEB_PANEL", "type": "qa"})",
					    R"({"EVENT": "SWITCH_WEB_PANEL", "type": "ask"})",
					    R"({"marker": 1})"}));
	// The participant list's background in the stack, where the page was.
	EXPECT_EQ(TakeScreenshot(tabs.get(), "users-tab-members",
				 {{0x1a1c21, 0.3, "the participant list"}}),
		  "");
}

TEST_F(UsersTabWidgetTest, APanelAndSizeChosenBeforeThePageLoadsReachItOnceLoaded)
{
	// The question tab chosen while the page loads: what it sent then found no page.
	tabs->SelectTab(UsersTabWidget::QuestionTab);
	LoadChatPage();
	EXPECT_EQ(Received(1), QStringList({R"({"EVENT": "SWITCH_WEB_PANEL", "type": "qa"})"}));

	// Loaded again, as after its renderer ended, the page gets the panel and the chosen
	// size again.
	QTest::mouseClick(zoomIn, Qt::LeftButton);
	EXPECT_EQ(Received(2).value(1), R"({"EVENT": "SWITCH_WEB_FONT", "size": "md"})");
	LoadChatPage();
	EXPECT_EQ(Received(4).mid(2),
		  QStringList({R"({"EVENT": "SWITCH_WEB_PANEL", "type": "qa"})",
			       R"({"EVENT": "SWITCH_WEB_FONT", "size": "md"})"}));
}

// The Qt messages of the program (the web engine reports the page's script errors there)
// while it lives.
class QtMessages
{
public:
	QtMessages() { previous = qInstallMessageHandler(&QtMessages::Handle); }
	~QtMessages() { qInstallMessageHandler(previous); }
	static QStringList Lines() { return lines; }

private:
	static void Handle(QtMsgType, const QMessageLogContext &, const QString &text)
	{
		lines << text;
	}
	static QStringList lines;
	QtMessageHandler previous;
};

QStringList QtMessages::lines;

TEST_F(UsersTabWidgetTest, TabsChosenWhileThePageLoadsCauseNoScriptErrors)
{
	QtMessages messages;
	QSignalSpy loaded(chat, &WebViewWidget::LoadCompleteSignal);
	chat->LoadUrl(PageUrl(service, "/teacher/pptClient?channelId=100001&hash=x&ts=1"));
	for (int id :
	     {UsersTabWidget::QuestionTab, UsersTabWidget::ChatTab, UsersTabWidget::AskTab})
		tabs->SelectTab(id);
	ASSERT_TRUE(WaitUntil([&] { return loaded.count() >= 1; }, 45000));
	// What the page is to show reaches it once it has loaded.
	EXPECT_EQ(Received(1), QStringList({R"({"EVENT": "SWITCH_WEB_PANEL", "type": "ask"})"}));
	tabs->SelectTab(UsersTabWidget::ChatTab);
	EXPECT_EQ(Received(2).value(1), R"({"EVENT": "SWITCH_WEB_PANEL", "type": "chat"})");
	for (const QString &line : QtMessages::Lines())
		EXPECT_FALSE(line.contains("is not defined")) << line.toStdString();
}

TEST_F(UsersTabWidgetTest, ZoomGoesSmallMiddleLargeAndBack)
{
	// Before the page shows, zooming does nothing.
	tabs->OnFontZoomIn();
	EXPECT_EQ(tabs->FontSize(), "sm");
	LoadChatPage();
	EXPECT_TRUE(zoomIn->isVisible());
	EXPECT_FALSE(zoomOut->isVisible());
	tabs->OnFontZoomIn();
	EXPECT_TRUE(zoomIn->isVisible());
	EXPECT_FALSE(zoomOut->isVisible());
	QTest::mouseClick(zoomIn, Qt::LeftButton);
	EXPECT_FALSE(zoomIn->isVisible());
	EXPECT_TRUE(zoomOut->isVisible());
	QStringList sent = Received(2);
	EXPECT_EQ(sent, QStringList({R"({"EVENT": "SWITCH_WEB_FONT", "size": "md"})",
				     R"({"EVENT": "SWITCH_WEB_FONT", "size": "lg"})"}));

	tabs->OnFontZoomOut();
	EXPECT_FALSE(zoomIn->isVisible());
	EXPECT_TRUE(zoomOut->isVisible());
	QTest::mouseClick(zoomOut, Qt::LeftButton);
	EXPECT_TRUE(zoomIn->isVisible());
	EXPECT_FALSE(zoomOut->isVisible());
	sent = Received(4);
	EXPECT_EQ(sent.mid(2), QStringList({R"({"EVENT": "SWITCH_WEB_FONT", "size": "md"})",
					    R"({"EVENT": "SWITCH_WEB_FONT", "size": "sm"})"}));
	EXPECT_EQ(tabs->FontSize(), "sm");
	// The chat page drawn in the tab: its background, header and footer, send button.
	EXPECT_EQ(TakeScreenshot(tabs.get(), "users-tab-chat",
				 {{kPageBackground, 0.2, "the page's background"},
				  {kPagePanel, 0.05, "its header and footer"},
				  {kPageAccent, 0.002, "its send button"}}),
		  "");
}

TEST_F(UsersTabWidgetTest, ActivityLightsUpOtherTabsUntilSelected)
{
	SharedUserPtr user = CreateLiveUser();
	EngineEventObserve *hub = EngineEventObserve::Instance();
	hub->PostUserActive(user, "SPEAK");
	EXPECT_FALSE(Active(UsersTabWidget::ChatTab));

	tabs->SelectTab(UsersTabWidget::MembersTab);
	hub->PostUserActive(user, "SPEAK");
	hub->PostUserActive(user, "S_QUESTION");
	hub->PostUserActive(user, "WAIT");
	hub->PostUserActive(user, "OTHER");
	EXPECT_TRUE(Active(UsersTabWidget::ChatTab));
	EXPECT_TRUE(Active(UsersTabWidget::AskTab));
	EXPECT_FALSE(Active(UsersTabWidget::MembersTab));
	EXPECT_FALSE(Active(UsersTabWidget::QuestionTab));

	tabs->SelectTab(UsersTabWidget::ChatTab);
	EXPECT_FALSE(Active(UsersTabWidget::ChatTab));
	EXPECT_TRUE(Active(UsersTabWidget::AskTab));
}

TEST_F(UsersTabWidgetTest, CountShowsInTheTitles)
{
	tabs->OnUsersCount(12);
	EXPECT_EQ(usersLabel->text(), QTStr("UsersTotal").arg(12));
	EXPECT_EQ(webLabel->text(), QTStr("Chat").arg(12));
	tabs->SelectTab(UsersTabWidget::MembersTab);
	tabs->OnUsersCount(13);
	EXPECT_EQ(usersLabel->text(), QTStr("UsersTotal").arg(13));
	EXPECT_EQ(webLabel->text(), QTStr("Chat").arg(12));
	tabs->SelectTab(UsersTabWidget::ChatTab);
	EXPECT_EQ(webLabel->text(), QTStr("Chat").arg(13));
}

TEST_F(UsersTabWidgetTest, FloatingShowsCloseButtonsThatCloseThePanel)
{
	auto *closeChat = tabs->findChild<QPushButton *>("closeChatBtn");
	auto *closeUsers = tabs->findChild<QPushButton *>("closeUsersBtn");
	tabs->SetFloating(false);
	EXPECT_FALSE(closeChat->isVisible());
	tabs->SetFloating(true);
	EXPECT_TRUE(closeChat->isVisible());
	tabs->SelectTab(UsersTabWidget::MembersTab);
	EXPECT_TRUE(closeUsers->isVisible());
	tabs->SetFloating(false);
	EXPECT_FALSE(closeUsers->isVisible());
	tabs->SetFloating(true);
	QTest::mouseClick(closeUsers, Qt::LeftButton);
	EXPECT_FALSE(tabs->isVisible());

	// Ids without a tab, and a second add, change nothing.
	tabs->AddTab(7, new QWidget(tabs.get()));
	tabs->AddTab(UsersTabWidget::SourcesTab, new QWidget(tabs.get()));
	EXPECT_EQ(stack->count(), 3);
	EXPECT_EQ(tabs->TabButton(7), nullptr);
}
