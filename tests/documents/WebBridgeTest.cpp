/*
 * Drives a WebViewWidget against a page of a local service and checks the channel between them in
 * both directions. Text sent with SendWebMessage reaches the page, which answers through the
 * method of its context object named when it was opened, and the answer surfaces as a signal of
 * the panel or as a log line. A test opens the page first, then attaches its signal spies, sends,
 * and waits for the result, since the page answers asynchronously. What the page received is read
 * back from the service, what the panel did from the spies and the log.
 */
#include "CustomWebView.h"
#include "LocalService.h"
#include "LogCapture.h"
#include "WebTestSupport.h"
#include "WebViewWidget.h"

#include <QSignalSpy>
#include <QTest>
#include <QWebEnginePage>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

class WebBridgeTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		ASSERT_TRUE(service.IsAvailable()) << service.Problem().toStdString();
		service.Reset();
	}

	// A panel with the bridge on the service's bridge page, which answers every message
	// through the named call of "context"; returns once the page holds the bridge.
	void OpenBridgePage(const std::string &echo)
	{
		// A second call within one test replaces the panel, so the former one and its page are
		// destroyed here.
		widget = std::make_unique<WebViewWidget>();
		widget->resize(400, 300);
		widget->InitWebChannel();
		widget->show();
		ASSERT_TRUE(QTest::qWaitForWindowExposed(widget.get()));
		// The spy is attached before the load starts so that the signal cannot be missed. It also
		// keeps its count over a reload, which is why the second wait below expects 2.
		QSignalSpy loaded(widget.get(), &WebViewWidget::LoadCompleteSignal);
		widget->LoadUrl(PageUrl(service, "/standin/pages/bridge?echo=" + echo));
		ASSERT_TRUE(WaitUntil([&]() { return loaded.count() == 1; }));
		// Under heavy load the engine has dropped the page's script once, the load still
		// reported as complete; what is tested here is the bridge, so the page is loaded
		// again then.
		if (RunScript(widget->GetView()->page(), "typeof korvoPage").toString() != "object") {
			std::printf("the bridge page came without its script; loading it again\n");
			widget->GetView()->reload();
			ASSERT_TRUE(WaitUntil([&]() { return loaded.count() == 2; }));
		}
		ASSERT_TRUE(WaitUntil(
			[&]() { return log.Contains("[webview]:page bridge bridge ready"); }));
	}

	void TearDown() override { widget.reset(); }

	// The panel is declared last, so that even without TearDown it would be destroyed before the
	// log and the service.
	LocalService service;
	LogCapture log;
	std::unique_ptr<WebViewWidget> widget;
};

TEST_F(WebBridgeTest, HardTextsArriveByteForByteAndComeBackThroughOnLogMsg)
{
	// A failed ASSERT inside the helper only returns from the helper; this wrapper ends the test
	// as well, so nothing below uses a half-opened panel.
	ASSERT_NO_FATAL_FAILURE(OpenBridgePage("onLogMsg"));
	// In the first text the raw literal keeps its backslashes as typed, while the ordinary literal
	// joined to it adds real line breaks and separators. The third holds a backslash followed by
	// u2028 as plain characters, which must not turn into the separator, and %1 and %s, which must
	// not be taken as placeholders.
	const QStringList texts = {
		QString::fromUtf8(R"({"EVENT":"x","say":"it's \"quoted\" \\ back"})"
				  "\nline two\r\n\u2028\u2029</script><script>injected=1</script>"),
		QStringLiteral("'); context.onMsg('injected'); ('"),
		QString::fromUtf8("\xe4\xb8\xad\xe6\x96\x87 \xf0\x9f\x98\x80 \\u2028 %1 %s"),
		QStringLiteral("  leading and trailing spaces  "),
	};
	QSignalSpy fromPage(widget.get(), &WebViewWidget::WebMsgSignal);
	for (const QString &text : texts)
		widget->SendWebMessage(text);

	ASSERT_TRUE(WaitForPageTexts(service, "bridge", "recv", texts.size()));
	EXPECT_EQ(PageTexts(service, "bridge", "recv"), texts);
	for (const QString &text : texts) {
		const std::string line = "[webview]:" + text.toStdString();
		EXPECT_TRUE(WaitUntil([&]() { return log.Contains(line); })) << line;
	}
	EXPECT_EQ(log.LevelOf("[webview]:" + texts[0].toStdString()), 300);
	// Had the script element or the quoted call in the texts run, the variable would exist and its
	// type would be reported instead.
	EXPECT_EQ(RunScript(widget->GetView()->page(), "typeof injected").toString(), "undefined");
	EXPECT_EQ(fromPage.count(), 0);
}

TEST_F(WebBridgeTest, OnMsgAndOnSocketMsgLeaveThePanelAsItsSignals)
{
	for (const char *call : {"onMsg", "onSocketMsg"}) {
		SCOPED_TRACE(call);
		ASSERT_NO_FATAL_FAILURE(OpenBridgePage(call));
		QSignalSpy webMsg(widget.get(), &WebViewWidget::WebMsgSignal);
		QSignalSpy socketMsg(widget.get(), &WebViewWidget::WebSocketMsgSignal);
		const QString text = QStringLiteral(R"({"slideEvent":"slideChange","slideIndex":3})");
		widget->SendWebMessage(text);

		// The QByteArray makes the comparison one of contents; two const char pointers would be
		// compared by address.
		QSignalSpy &expected = QByteArray(call) == "onMsg" ? webMsg : socketMsg;
		QSignalSpy &other = QByteArray(call) == "onMsg" ? socketMsg : webMsg;
		ASSERT_TRUE(WaitUntil([&]() { return expected.count() == 1; }));
		EXPECT_EQ(expected.at(0).at(0).toString(), text);
		EXPECT_EQ(other.count(), 0);
	}
}

TEST_F(WebBridgeTest, MalformedBridgeMessagesChangeNothing)
{
	ASSERT_NO_FATAL_FAILURE(OpenBridgePage("onMsg"));
	QSignalSpy webMsg(widget.get(), &WebViewWidget::WebMsgSignal);
	QSignalSpy socketMsg(widget.get(), &WebViewWidget::WebSocketMsgSignal);
	const char *scripts[] = {
		"context.onMsg({a: 1})",
		"context.onMsg()",
		"context.onMsg('a', 'b', 'c')",
		"context.onSocketMsg(null)",
		"context.onLogMsg(12345)",
		"qt.webChannelTransport.send('not json at all')",
		"qt.webChannelTransport.send('{\"type\": 6, \"object\": \"context\", \"method\": 9999,"
		" \"args\": [], \"id\": 1}')",
		"qt.webChannelTransport.send('{\"type\": 6, \"object\": \"nosuch\", \"method\": 1}')",
		"qt.webChannelTransport.send('{\"type\": 7, \"object\": \"context\", \"property\": 0,"
		" \"value\": 5}')",
		"qt.webChannelTransport.send('[1, 2, 3]')",
		"qt.webChannelTransport.send('{\"type\": \"six\"}')",
	};
	for (const char *script : scripts)
		RunScript(widget->GetView()->page(), QString::fromLatin1(script));

	// Whatever arrived arrived as text, ahead of the answer to a message sent after the
	// scripts over the same channel; the panel still shows its page and answers once.
	widget->SendWebMessage("after");
	ASSERT_TRUE(WaitUntil([&]() {
		return !webMsg.isEmpty() && webMsg.last().at(0).toString() == "after";
	}));
	// Counts just the answers equal to "after", because the malformed onMsg calls may have raised
	// the same signal with texts of their own.
	const auto answers = std::count_if(webMsg.begin(), webMsg.end(),
					   [](const QList<QVariant> &m) { return m.at(0) == "after"; });
	EXPECT_EQ(answers, 1);
	EXPECT_TRUE(widget->IsWebPageShown());
	// Just one of the scripts calls onSocketMsg, so one signal is the most that can come of them.
	EXPECT_LE(socketMsg.count(), 1);
}

TEST_F(WebBridgeTest, LongMessagesArriveWhole)
{
	ASSERT_NO_FATAL_FAILURE(OpenBridgePage("onMsg"));
	QSignalSpy webMsg(widget.get(), &WebViewWidget::WebMsgSignal);
	QString text = QStringLiteral("{\"data\":\"");
	// Each round adds 14 characters, the last four being a quote, a backslash, a line break and a
	// separator. From the 9 characters of the opening, 18724 rounds reach 262145 and end the loop;
	// the closing two make 262147.
	while (text.size() < 256 * 1024)
		text += QStringLiteral("0123456789'\\\n\u2028");
	text += QStringLiteral("\"}");
	widget->SendWebMessage(text);
	ASSERT_TRUE(WaitUntil([&]() { return webMsg.count() == 1; }));
	EXPECT_EQ(webMsg.at(0).at(0).toString(), text);
}

TEST_F(WebBridgeTest, PageFunctionsAreCalledByNameAndOtherScriptIsRefused)
{
	ASSERT_NO_FATAL_FAILURE(OpenBridgePage("onLogMsg"));
	widget->RunJsFunction("reportStatus");
	widget->RunJsFunction("reportStatus();korvoPage.report");
	ASSERT_TRUE(WaitForPageTexts(service, "bridge", "call", 1));
	EXPECT_TRUE(log.Contains("[webview]: not a page function name, not called"));
	// A call made after the refused one reaches the page after anything it could have run.
	widget->RunJsFunction("reportStatus");
	ASSERT_TRUE(WaitForPageTexts(service, "bridge", "call", 2));
	EXPECT_EQ(PageTexts(service, "bridge", "call"),
		  QStringList({"reportStatus", "reportStatus"}));
}

} // namespace
