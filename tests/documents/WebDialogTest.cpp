#include "BasicWebInteract.h"
#include "CustomWebView.h"
#include "FloatingPageHost.h"
#include "LocalService.h"
#include "LogCapture.h"
#include "OBSApp.h"
#include "WebTestSupport.h"
#include "WebViewWidget.h"

#include <QDesktopServices>
#include <QMenu>
#include <QPointer>
#include <QPropertyAnimation>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>
#include <QWebEnginePage>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Stands in for the desktop's handlers: records what would have been opened.
class DesktopRecorder : public QObject {
	Q_OBJECT

public:
	QList<QUrl> opened;

public slots:
	void Open(const QUrl &url) { opened << url; }
};

// A main window as far as the web dialogs use it: the placement of floating pages.
class MainWindowProbe : public QWidget, public FloatingPageHost {
	Q_OBJECT

public:
	QList<QWidget *> placed;

	void LayoutWebView(QWidget *window) override
	{
		placed << window;
		window->move(40, 30);
		window->show();
	}
};

class WebDialogTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		ASSERT_TRUE(service.IsAvailable()) << service.Problem().toStdString();
		service.Reset();
		for (const char *scheme : {"http", "https", "korvotest", "data"})
			QDesktopServices::setUrlHandler(scheme, &desktop, "Open");
	}

	void TearDown() override
	{
		for (const char *scheme : {"http", "https", "korvotest", "data"})
			QDesktopServices::unsetUrlHandler(scheme);
		App()->SetMainWindow(nullptr);
	}

	// A dialog opened on the service's dialog page, waited for until it is up.
	std::unique_ptr<BasicWebInteract> OpenDialog(const std::string &query)
	{
		auto dialog = std::make_unique<BasicWebInteract>();
		dialog->setAttribute(Qt::WA_DeleteOnClose, false);
		QSignalSpy up(dialog.get(), &BasicWebInteract::SignalLoadTimeout);
		dialog->OpenUrl(QUrl(QString::fromStdString(
			PageUrl(service, "/standin/pages/dialog" + query))));
		EXPECT_TRUE(WaitUntil([&]() { return up.count() == 1; }));
		return dialog;
	}

	LocalService service;
	DesktopRecorder desktop;
	LogCapture log;
};

TEST_F(WebDialogTest, DialogTakesThePagesSizeAndShowsOverTheMainWindow)
{
	MainWindowProbe mainWindow;
	mainWindow.resize(1000, 700);
	mainWindow.show();
	App()->SetMainWindow(&mainWindow);

	struct Case {
		const char *query;
		QSize size;
	} cases[] = {
		{"?w=640&h=480", QSize(642, 532)},
		{"?w=0&h=100", QSize(118, 152)},
		{"?w=300&h=abc", QSize(302, 52)},
		{"?w=99999&h=99999", QSize(8194, 8244)},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.query);
		std::unique_ptr<BasicWebInteract> dialog = OpenDialog(c.query);
		EXPECT_TRUE(dialog->isVisible());
		EXPECT_EQ(dialog->size(), c.size);
		// The page's title names the window in the strip and in the desktop's lists.
		EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Interaction"));
		EXPECT_EQ(mainWindow.placed.last(), dialog.get());
	}

	// A page without the attributes keeps the dialog's own size.
	std::unique_ptr<BasicWebInteract> plain = OpenDialog("");
	EXPECT_GE(plain->width(), 800);
	EXPECT_GE(plain->height(), 550);
	EXPECT_EQ(mainWindow.placed.size(), 5);
	// On top of the main window, with its page drawn: the background and the buttons.
	EXPECT_EQ(TakeScreenshot(plain.get(), "web_dialog",
				 {{kPageBackground, 0.4, "the page's background"},
				  {kPageAccent, 0.005, "its buttons"}}),
		  "");
}

TEST_F(WebDialogTest, WithoutAMainWindowTheDialogShowsAnyway)
{
	std::unique_ptr<BasicWebInteract> dialog = OpenDialog("?w=400&h=300");
	EXPECT_TRUE(dialog->isVisible());
	EXPECT_EQ(dialog->size(), QSize(402, 352));
}

TEST_F(WebDialogTest, ANewWindowOpensOnePopupAndASecondOneWhileItShowsGetsNone)
{
	WebViewWidget panel;
	panel.resize(400, 300);
	panel.show();
	QSignalSpy loaded(&panel, &WebViewWidget::LoadCompleteSignal);
	panel.LoadUrl(PageUrl(service, "/standin/pages/dialog"));
	ASSERT_TRUE(WaitUntil([&]() { return loaded.count() == 1; }));

	QWebEnginePage *page = panel.GetView()->page();
	RunScript(page, "window.open('/standin/pages/dialog?w=500&h=400')");
	ASSERT_TRUE(WaitUntil([&]() {
		return panel.GetView()->GetPopup() && panel.GetView()->GetPopup()->isVisible();
	}));
	QPointer<BasicWebInteract> popup = panel.GetView()->GetPopup();
	EXPECT_EQ(popup->size(), QSize(502, 452));
	EXPECT_EQ(popup->parent(), panel.GetView());

	RunScript(page, "window.open('/standin/pages/dialog?w=200&h=200')");
	// The view that asked shakes instead.
	EXPECT_TRUE(WaitUntil([&]() {
		return panel.GetView()->findChild<QPropertyAnimation *>() != nullptr;
	}));
	// The shake ends and goes; the popup is the one it was, as it was.
	EXPECT_TRUE(WaitUntil([&]() {
		return panel.GetView()->findChild<QPropertyAnimation *>() == nullptr;
	}));
	EXPECT_EQ(panel.GetView()->GetPopup(), popup.data());
	EXPECT_EQ(panel.GetView()->findChildren<BasicWebInteract *>().size(), 1);
	EXPECT_EQ(popup->size(), QSize(502, 452));

	// Closing deletes it; the next new window gets a new popup.
	popup->close();
	ASSERT_TRUE(WaitUntil([&]() { return popup.isNull(); }));
	RunScript(page, "window.open('/standin/pages/dialog?w=300&h=200')");
	ASSERT_TRUE(WaitUntil([&]() {
		return panel.GetView()->GetPopup() && panel.GetView()->GetPopup()->isVisible();
	}));
	EXPECT_EQ(panel.GetView()->GetPopup()->size(), QSize(302, 252));
}

TEST_F(WebDialogTest, DownloadsGoToTheDesktopOnceAndOnlyOverTheWeb)
{
	std::unique_ptr<BasicWebInteract> first = OpenDialog("?w=400&h=300");
	std::unique_ptr<BasicWebInteract> second = OpenDialog("?w=400&h=300");

	RunScript(second->GetView()->page(), "document.getElementById('download').click()");
	ASSERT_TRUE(WaitUntil([&]() { return desktop.opened.size() == 1; }));
	EXPECT_EQ(desktop.opened.first().toString().toStdString(),
		  PageUrl(service, "/standin/pages/download"));

	RunScript(first->GetView()->page(), "document.getElementById('dataDownload').click()");
	ASSERT_TRUE(WaitUntil([&]() {
		return log.Contains("[webview]: refused to hand a download with scheme \"data\"");
	}));
	// A download asked for after it is handed over after anything it could have set going.
	RunScript(second->GetView()->page(), "document.getElementById('download').click()");
	ASSERT_TRUE(WaitUntil([&]() { return desktop.opened.size() >= 2; }));
	EXPECT_EQ(desktop.opened.size(), 2);
	EXPECT_EQ(desktop.opened.last(), desktop.opened.first());
}

// A link the engine must not follow is refused and the page stays: one of a scheme that is
// no web page's, and one over plain HTTP (pages load only over HTTPS).
TEST_F(WebDialogTest, LinksOfOtherSchemesAreRefusedAndThePageStays)
{
	WebViewWidget panel;
	panel.resize(400, 300);
	panel.show();
	ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
	QSignalSpy loaded(&panel, &WebViewWidget::LoadCompleteSignal);
	panel.LoadUrl(PageUrl(service, "/standin/pages/bridge"));
	ASSERT_TRUE(WaitUntil([&]() { return loaded.count() == 1; }));

	const struct {
		QString href;
		const char *refusal;
	} links[] = {
	    {"korvotest://open?x=1", "[webview]: refused to hand a link with scheme \"korvotest\""},
	    // The service's own host and port, over plain HTTP.
	    {"http://" + QString::fromStdString(service.ApiHost()) + "/standin/pages/dialog",
	     "[webview]: refused to load a page of 127.0.0.1 over plain HTTP"},
	};
	QWebEnginePage *page = panel.GetView()->page();
	for (const auto &link : links) {
		SCOPED_TRACE(link.href.toStdString());
		RunScript(page, "var old = document.getElementById('custom'); if (old) old.remove();"
				"var a = document.createElement('a'); a.id = 'custom';"
				"a.href = '" + link.href + "'; a.textContent = 'custom';"
				"a.style = 'position:fixed;left:0;top:0;width:200px;height:100px;"
				"display:block';"
				"document.body.appendChild(a);");
		QSignalSpy finished(panel.GetView(), &QWebEngineView::loadFinished);
		// A real click: the engine hands links to the desktop only on a user's gesture.
		QTest::mouseClick(panel.GetView()->focusProxy(), Qt::LeftButton, Qt::NoModifier,
				  QPoint(50, 50));
		ASSERT_TRUE(WaitUntil([&]() { return log.Contains(link.refusal); }));
		ASSERT_TRUE(WaitUntil([&]() { return finished.count() == 1; }));
		// A reload would come from the retry timer, after no event of ours: only a window
		// of time shows that none comes.
		QTest::qWait(300);
		EXPECT_TRUE(desktop.opened.isEmpty());
		EXPECT_TRUE(panel.IsWebPageShown());
		EXPECT_EQ(panel.GetView()->url().scheme(), "https");
		EXPECT_EQ(loaded.count(), 1);
		EXPECT_EQ(service.Requests("/standin/pages/bridge").size(), 1);
	}
}

TEST_F(WebDialogTest, RefreshInADialogReloadsAtOnce)
{
	std::unique_ptr<BasicWebInteract> dialog = OpenDialog("?w=400&h=300");
	QSignalSpy finished(dialog->GetView(), &QWebEngineView::loadFinished);
	CustomWebView *view = dialog->GetView();
	view->ContextMenu(view->mapToGlobal(QPoint(10, 10)));
	auto *menu = view->findChild<QMenu *>("webContextMenu");
	ASSERT_NE(menu, nullptr);
	menu->actions().first()->trigger();
	menu->close();
	ASSERT_TRUE(WaitUntil([&]() { return finished.count() == 1; }));
	EXPECT_EQ(service.Requests("/standin/pages/dialog").size(), 2);
}

} // namespace

#include "WebDialogTest.moc"
