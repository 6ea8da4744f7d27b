#include "CustomWebView.h"
#include "LocalService.h"
#include "LogCapture.h"
#include "WebTestSupport.h"
#include "WebViewWidget.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QJsonObject>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QStringList>
#include <QTest>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <gtest/gtest.h>

#include <csignal>
#include <memory>

namespace
{

const int fastRetryMs = 300;

class WebViewTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		ASSERT_TRUE(service.IsAvailable()) << service.Problem().toStdString();
		service.Reset();
		widget = std::make_unique<WebViewWidget>();
		widget->resize(300, 600);
		widget->show();
		ASSERT_TRUE(QTest::qWaitForWindowExposed(widget.get()));
		loaded =
		    std::make_unique<QSignalSpy>(widget.get(), &WebViewWidget::LoadCompleteSignal);
		// The engine's own account of its loads, for a failure.
		clock.start();
		QWebEngineView *view = widget->findChild<QWebEngineView *>();
		QObject::connect(view, &QWebEngineView::loadStarted, widget.get(),
				 [this] { Note("load started"); });
		QObject::connect(view, &QWebEngineView::loadFinished, widget.get(),
				 [this](bool ok) { Note(ok ? "load finished" : "load failed"); });
		QObject::connect(ReloadTimer(), &QTimer::timeout, widget.get(),
				 [this] { Note("retry due"); });
	}

	void TearDown() override
	{
		loaded.reset();
		widget.reset();
	}

	::testing::AssertionResult WaitForLoads(int count, int timeoutMs = 15000)
	{
		if (WaitUntil([&]() { return loaded->count() >= count; }, timeoutMs))
			return ::testing::AssertionSuccess();
		return ::testing::AssertionFailure()
		       << loaded->count() << " of " << count << " loads complete; the page "
		       << (widget->IsWebPageShown() ? "shown" : "not shown") << ", the retry timer "
		       << (ReloadTimer()->isActive() ? "running" : "stopped")
		       << "; the engine:" << timeline.join(QStringLiteral(", ")).toStdString();
	}
	void Note(const char *what)
	{
		timeline
		    << QStringLiteral(" %1 at %2 ms").arg(QLatin1String(what)).arg(clock.elapsed());
	}

	QTimer *ReloadTimer() const { return widget->findChild<QTimer *>("reloadTimer"); }

	LocalService service;
	std::unique_ptr<WebViewWidget> widget;
	std::unique_ptr<QSignalSpy> loaded;
	QElapsedTimer clock;
	QStringList timeline;
};

TEST_F(WebViewTest, ChatPageLoadsWithTheProgramsUserAgent)
{
	EXPECT_FALSE(widget->IsWebPageShown());
	// The loading page: its background and the blue arc turning on it.
	EXPECT_EQ(TakeScreenshot(widget.get(), "web_view_loading_page",
				 {{kPageBackground, 0.9, "the loading page"},
				  {kPageAccent, 0.0001, "the loading arc"}}),
		  "");
	widget->LoadUrl(PageUrl(service, "/teacher/pptClient?channelId=100001&hash=x&ts=1"));
	ASSERT_TRUE(WaitForLoads(1));
	EXPECT_TRUE(widget->IsWebPageShown());
	EXPECT_FALSE(ReloadTimer()->isActive());

	QJsonObject request = service.WaitForRequest("/teacher/pptClient", 5000);
	EXPECT_EQ(request.value("headers").toObject().value("user-agent").toString(),
		  "zavoridevu/4.3.1 (pc;windows;qtwebengine)(customize:broadcast)");

	// The page of the users tab switches its panel and its font on the program's word.
	ASSERT_TRUE(WaitForPageTexts(service, "chat", "load", 1));
	widget->SendWebMessage(R"({"EVENT":"SWITCH_WEB_PANEL","type":"chat"})");
	widget->SendWebMessage(R"({"EVENT":"SWITCH_WEB_FONT","size":"md"})");
	ASSERT_TRUE(WaitForPageTexts(service, "chat", "recv", 2));
	EXPECT_EQ(PageTexts(service, "chat", "recv"),
		  QStringList({R"({"EVENT":"SWITCH_WEB_PANEL","type":"chat"})",
			       R"({"EVENT":"SWITCH_WEB_FONT","size":"md"})"}));
	// The page drawn: its background, header and footer, and its send button.
	EXPECT_EQ(TakeScreenshot(widget.get(), "web_view_chat_page",
				 {{kPageBackground, 0.3, "the page's background"},
				  {kPagePanel, 0.05, "its header and footer"},
				  {kPageAccent, 0.003, "its send button"}}),
		  "");
}

TEST_F(WebViewTest, TwoFailedLoadsThenSuccessCompleteOnce)
{
	widget->SetRetryInterval(fastRetryMs);
	service.AddRule({{"path", "/standin/pages/bridge"}, {"action", "reset"}, {"times", 2}});
	QSignalSpy finished(widget->GetView(), &QWebEngineView::loadFinished);

	widget->LoadUrl(PageUrl(service, "/standin/pages/bridge"));
	ASSERT_TRUE(WaitUntil([&]() { return finished.count() >= 1; }));
	EXPECT_FALSE(finished.at(0).at(0).toBool());
	EXPECT_FALSE(widget->IsWebPageShown());
	EXPECT_TRUE(ReloadTimer()->isActive());

	ASSERT_TRUE(WaitForLoads(1));
	EXPECT_TRUE(widget->IsWebPageShown());
	EXPECT_FALSE(ReloadTimer()->isActive());
	// Another retry would come from a timer, after no event of ours: only a window of three
	// retry intervals shows that none comes.
	QTest::qWait(3 * fastRetryMs);
	EXPECT_EQ(loaded->count(), 1);
	EXPECT_EQ(finished.count(), 3);
	EXPECT_EQ(service.Requests("/standin/pages/bridge").size(), 3);
}

TEST_F(WebViewTest, RetryWaitsForASlowPageInsteadOfRestartingIt)
{
	widget->SetRetryInterval(fastRetryMs);
	service.AddRule({{"path", "/standin/pages/bridge"}, {"action", "reset"}, {"times", 1}});
	service.AddRule({{"path", "/standin/pages/bridge"},
			 {"action", "pass"},
			 {"delay_ms", 6 * fastRetryMs},
			 {"times", 1}});

	widget->LoadUrl(PageUrl(service, "/standin/pages/bridge"));
	ASSERT_TRUE(WaitForLoads(1));
	EXPECT_TRUE(widget->IsWebPageShown());
	// The failed load and the slow one; the retry timer never cut the slow one short.
	EXPECT_EQ(service.Requests("/standin/pages/bridge").size(), 2);
}

TEST_F(WebViewTest, APanelOpenedWhileAnotherLoadsLeavesThatLoadAlone)
{
	// The page's script is answered late, so the second panel opens mid-load. Clearing the
	// shared cache then used to leave the script unanswered until the 30 s retry.
	service.AddRule({{"path", "/standin/pages/korvo-page.js"},
			 {"action", "pass"},
			 {"delay_ms", 1500},
			 {"times", 1}});
	QSignalSpy finished(widget->GetView(), &QWebEngineView::loadFinished);
	widget->LoadUrl(PageUrl(service, "/standin/pages/bridge"));
	ASSERT_TRUE(WaitUntil(
	    [&]() { return !service.Requests("/standin/pages/korvo-page.js").isEmpty(); }));

	WebViewWidget second;
	second.LoadUrl(PageUrl(service, "/teacher/pptClient?channelId=100001&hash=x&ts=1"));
	ASSERT_TRUE(WaitUntil([&]() { return finished.count() >= 1; }, 15000));
	EXPECT_TRUE(finished.at(0).at(0).toBool());
	EXPECT_EQ(RunScript(widget->GetView()->page(), "typeof korvoPage").toString(), "object");
}

TEST_F(WebViewTest, AFirstLoadThatNeverFinishesIsStartedAgain)
{
	widget->SetRetryInterval(fastRetryMs);
	widget->SetPendingLoadLimit(4 * fastRetryMs);
	// The first answer would come only after the test has ended.
	service.AddRule({{"path", "/standin/pages/bridge"},
			 {"action", "pass"},
			 {"delay_ms", 100000},
			 {"times", 1}});

	widget->LoadUrl(PageUrl(service, "/standin/pages/bridge"));
	EXPECT_TRUE(ReloadTimer()->isActive());
	ASSERT_TRUE(WaitForLoads(1));
	EXPECT_TRUE(widget->IsWebPageShown());
	EXPECT_FALSE(ReloadTimer()->isActive());
	// The hung load and the one that showed the page; on a busy machine the second load
	// may outlast the limit too and be started once more.
	EXPECT_GE(service.Requests("/standin/pages/bridge").size(), 2u);
}

TEST_F(WebViewTest, KilledRendererReloadsThePage)
{
	widget->SetRetryInterval(fastRetryMs);
	widget->LoadUrl(PageUrl(service, "/standin/pages/bridge"));
	ASSERT_TRUE(WaitForLoads(1));
	const qint64 pid = widget->GetView()->page()->renderProcessPid();
	ASSERT_GT(pid, 0);

	LogCapture log;
	ASSERT_EQ(::kill(static_cast<pid_t>(pid), SIGKILL), 0);
	ASSERT_TRUE(WaitUntil([&]() { return log.Contains("[webview] web render terminal"); }));
	EXPECT_EQ(log.LevelOf("[webview] web render terminal"), 300);
	EXPECT_FALSE(widget->IsWebPageShown());

	ASSERT_TRUE(WaitForLoads(2));
	EXPECT_TRUE(widget->IsWebPageShown());
	EXPECT_NE(widget->GetView()->page()->renderProcessPid(), pid);
	EXPECT_EQ(service.Requests("/standin/pages/bridge").size(), 2);
}

TEST_F(WebViewTest, PageOfAnUntrustedAuthorityDoesNotLoad)
{
	widget->SetRetryInterval(fastRetryMs);
	QSignalSpy finished(widget->GetView(), &QWebEngineView::loadFinished);
	widget->LoadUrl(PageUrl(service, "/standin/pages/bridge", "untrusted"));
	ASSERT_TRUE(WaitUntil([&]() { return finished.count() >= 2; }));
	for (const QList<QVariant> &result : finished)
		EXPECT_FALSE(result.at(0).toBool());
	EXPECT_FALSE(widget->IsWebPageShown());
	EXPECT_EQ(loaded->count(), 0);
	// The handshake failed: no request reached the page.
	EXPECT_TRUE(service.Requests("/standin/pages/bridge").isEmpty());
	EXPECT_TRUE(PageLog(service, "bridge", "load").isEmpty());
	// Named as what it is, in the spinner's place, while the page is still tried again.
	auto *problem = widget->findChild<QLabel *>("problemLabel");
	ASSERT_NE(problem, nullptr);
	EXPECT_TRUE(problem->isVisible());
	EXPECT_TRUE(problem->text().startsWith(
	    "This page cannot be shown: its certificate is not trusted (127.0.0.1: "))
	    << problem->text().toStdString();
	EXPECT_FALSE(widget->findChild<QLabel *>("loadingLabel")->isVisible());
	EXPECT_TRUE(ReloadTimer()->isActive());
	EXPECT_EQ(TakeScreenshot(widget.get(), "web_view_untrusted_page",
				 {{kPageBackground, 0.5, "the loading page"},
				  {qRgb(0xf0, 0xa0, 0x4b), 0.0002, "the reason in orange"}}),
		  "");
}

TEST_F(WebViewTest, RefreshShowsTheLoadingPageAndReloadsAfterTheInterval)
{
	widget->SetRetryInterval(fastRetryMs);
	widget->LoadUrl(PageUrl(service, "/standin/pages/bridge"));
	ASSERT_TRUE(WaitForLoads(1));

	// A right click on the page asks the page, which answers with the view's menu.
	CustomWebView *view = widget->GetView();
	QTest::mouseClick(view->focusProxy(), Qt::RightButton, Qt::NoModifier, QPoint(20, 20));
	QMenu *menu = nullptr;
	ASSERT_TRUE(WaitUntil([&]() {
		menu = view->findChild<QMenu *>("webContextMenu");
		return menu && menu->isVisible();
	}));
	ASSERT_EQ(menu->actions().size(), 1);
	QAction *refresh = menu->actions().first();
	EXPECT_EQ(refresh->text(), "Refresh");
	// The menu over the page.
	EXPECT_EQ(TakeScreenshot(widget.get(), "web_view_context_menu",
				 {{kPageBackground, 0.3, "the page's background"},
				  {0x2b2e36, 0.005, "the menu"}}),
		  "");
	QPointer<QMenu> shown(menu);
	refresh->trigger();
	menu->close();
	EXPECT_TRUE(WaitUntil([&]() { return shown.isNull(); }));

	// The hook ran: the loading page shows and nothing reloaded yet.
	EXPECT_FALSE(widget->IsWebPageShown());
	EXPECT_TRUE(ReloadTimer()->isActive());
	EXPECT_EQ(service.Requests("/standin/pages/bridge").size(), 1);
	ASSERT_TRUE(WaitForLoads(2));
	EXPECT_TRUE(widget->IsWebPageShown());
	EXPECT_EQ(service.Requests("/standin/pages/bridge").size(), 2);
}

TEST_F(WebViewTest, HoverMessagesOnlyWhileThePageShowsAndTheFlagIsSet)
{
	widget->LoadUrl(PageUrl(service, "/standin/pages/bridge"));
	ASSERT_TRUE(WaitForLoads(1));
	ASSERT_TRUE(WaitForPageTexts(service, "bridge", "load", 1));

	QEvent enter(QEvent::Enter);
	QEvent leave(QEvent::Leave);
	QApplication::sendEvent(widget.get(), &enter); // flag clear: nothing
	widget->SetHoverNotify(true);
	QApplication::sendEvent(widget.get(), &enter);
	QApplication::sendEvent(widget.get(), &leave);
	widget->ShowLoadingPage(); // loading page: nothing
	QApplication::sendEvent(widget.get(), &enter);
	widget->SendWebMessage("{\"marker\":1}");

	// The marker went last over the same channel: whatever else was sent came before it.
	ASSERT_TRUE(WaitUntil(
	    [&]() { return PageTexts(service, "bridge", "recv").contains(R"({"marker":1})"); }));
	EXPECT_EQ(PageTexts(service, "bridge", "recv"),
		  QStringList({R"({"slideEvent":"mouseenter"})", R"({"slideEvent":"mouseleave"})",
			       R"({"marker":1})"}));
}

} // namespace
