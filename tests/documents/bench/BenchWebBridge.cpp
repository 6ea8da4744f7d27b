// bench_web_bridge: the round trip of a message from the program into a page and back
// through the bridge object "context", against a bare runJavaScript round trip on the
// same page that hands the same text to the page's same handlers and returns it as the
// script's result. The goal is what the bridge adds to the bare round trip against what
// the bare round trip costs, the rounds back to back (median of 1,000 each), where each
// bridge round also waits behind the web channel's answer to the page's previous call.
// For the record: the same rounds one message at a time, as a host's page turn or a page's
// own message comes, where before each round the program leaves the engine alone for a few
// milliseconds, long enough to finish the last round's work (median of 500 each; both sides
// then also pay the web engine's wake-up); and, back to back, a runJavaScript round trip
// of the text alone (a string literal, no handling in the page) and of a script that calls
// the bridge object itself, which crosses the web engine's transport out of the page as
// the bridge's answer does. Starts a local service of its own under Xvfb or any X display
// (QT_QPA_PLATFORM=xcb).
#include "CustomWebView.h"
#include "EventLoopWait.h"
#include "LocalService.h"
#include "WebEngineSetup.h"
#include "WebScriptText.h"
#include "WebTrustHome.h"
#include "WebViewWidget.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QWebEnginePage>

#include <functional>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

const int backToBackRounds = 1000;
const int singleRounds = 500;
// How long the engine is left idle before each round of one message at a time: longer
// than its threads take to go to sleep, far shorter than a host's pace.
const int idleMs = 5;
const QString message = QStringLiteral(
	R"({"slideEvent":"changeSlide","index":12,"toSend":true,"note":"it's a \"quote\""})");

double Median(std::vector<double> values)
{
	std::sort(values.begin(), values.end());
	return values[values.size() / 2];
}

// Runs the event loop until done() or the time-out, sleeping between events as the
// program's loop does, so the wait takes no processor from the page's processes.
bool Spin(const std::function<bool()> &done, int timeoutMs = 10000)
{
	return WaitInEventLoop(done, timeoutMs);
}

// One round trip through the bridge: into the page, back through context.onMsg.
bool BridgeRoundTrip(WebViewWidget &widget, const int &received, double &ms)
{
	const int expected = received + 1;
	QElapsedTimer clock;
	clock.start();
	widget.SendWebMessage(message);
	if (!Spin([&]() { return received == expected; }))
		return false;
	ms = clock.nsecsElapsed() / 1e6;
	return true;
}

// A script evaluated on the page, its result returned.
bool ScriptRoundTrip(QWebEnginePage *page, const QString &script, double &ms)
{
	bool done = false;
	QElapsedTimer clock;
	clock.start();
	page->runJavaScript(script, [&done](const QVariant &) { done = true; });
	if (!Spin([&]() { return done; }))
		return false;
	ms = clock.nsecsElapsed() / 1e6;
	return true;
}

// One bare round trip: the same text handled by the same page as the bridge's message
// is, returned as the script's result instead of through the bridge.
bool BareRoundTrip(QWebEnginePage *page, double &ms)
{
	static const QString script =
		QStringLiteral("korvoPage.receive('%1')").arg(JsStringLiteralBody(message));
	return ScriptRoundTrip(page, script, ms);
}

// For the record: the text alone evaluated on the same page, its result returned.
bool LiteralRoundTrip(QWebEnginePage *page, double &ms)
{
	static const QString script = QStringLiteral("'%1'").arg(JsStringLiteralBody(message));
	return ScriptRoundTrip(page, script, ms);
}

// For the record: a script that hands the same text straight to the bridge object, its
// result returned once the web engine has carried that call out of the page.
bool TransportRoundTrip(QWebEnginePage *page, double &ms)
{
	static const QString script =
		QStringLiteral("window.context.onMsg('%1'); 0").arg(JsStringLiteralBody(message));
	return ScriptRoundTrip(page, script, ms);
}

// The kinds in alternating blocks, so that all see the same load of the machine and
// none inherits much of another's trailing work in the page.
struct Samples {
	std::vector<double> bridge, bare, literal, transport;
};

// Runs the program's event loop, and leaves the page's processes to themselves, for ms
// milliseconds before a round of one message at a time.
void Idle(int ms)
{
	if (ms <= 0)
		return;
	QElapsedTimer clock;
	clock.start();
	Spin([&]() { return clock.elapsed() >= ms; }, ms + 1000);
}

bool Measure(WebViewWidget &widget, int count, int gapMs, Samples &samples)
{
	const int block = 50;
	int received = 0;
	QMetaObject::Connection counting =
		QObject::connect(&widget, &WebViewWidget::WebMsgSignal, &widget,
				 [&received](const QString &) { ++received; });
	QWebEnginePage *page = widget.GetView()->page();
	bool ok = true;
	for (int done = 0; ok && done < count; done += block) {
		double ms = 0;
		for (int i = 0; ok && i < block; ++i) {
			Idle(gapMs);
			ok = BridgeRoundTrip(widget, received, ms);
			samples.bridge.push_back(ms);
		}
		for (int i = 0; ok && i < block; ++i) {
			Idle(gapMs);
			ok = BareRoundTrip(page, ms);
			samples.bare.push_back(ms);
		}
		for (int i = 0; ok && i < block; ++i) {
			Idle(gapMs);
			ok = LiteralRoundTrip(page, ms);
			samples.literal.push_back(ms);
		}
		for (int i = 0; ok && i < block; ++i) {
			Idle(gapMs);
			ok = TransportRoundTrip(page, ms);
			samples.transport.push_back(ms);
		}
	}
	QObject::disconnect(counting);
	return ok;
}

void PrintMedians(const char *how, const Samples &samples)
{
	std::printf("%s: bare runJavaScript round trip, the page handling the text: median "
		    "%.3f ms\n",
		    how, Median(samples.bare));
	std::printf("%s: runJavaScript round trip of the text alone: median %.3f ms\n", how,
		    Median(samples.literal));
	std::printf("%s: bridge round trip: median %.3f ms\n", how, Median(samples.bridge));
	std::printf("%s: runJavaScript round trip of a script that calls the bridge object once "
		    "(the web engine's transport out of the page): median %.3f ms\n",
		    how, Median(samples.transport));
}

} // namespace

int main(int argc, char *argv[])
{
	QTemporaryDir state;
	qputenv("KORVO_WEB_CHANNEL_SCRIPT", KORVO_WEB_CHANNEL_SCRIPT_PATH);
	const QString tools = QStringLiteral(KORVO_SOURCE_PATH "/tools/local-service");
	if (QProcess::execute(tools + "/start.sh", {state.path()}) != 0) {
		std::fprintf(stderr, "the local service did not start\n");
		return 1;
	}
	qputenv("KORVO_LOCAL_SERVICE_DIR", state.path().toUtf8());
	int result = 1;
	{
		LocalService service;
		WebTrustHome home(state.path());
		PrepareWebEngineProcess();
		QApplication app(argc, argv);

		WebViewWidget widget;
		widget.resize(400, 300);
		widget.InitWebChannel();
		widget.show();
		bool loaded = false;
		QObject::connect(&widget, &WebViewWidget::LoadCompleteSignal, &widget,
				 [&loaded]() { loaded = true; });
		widget.LoadUrl(
			"https://127.0.0.1:" + std::to_string(service.ApiPort()) +
			"/standin/pages/bridge?echo=onMsg&record=0");
		// The page has its bridge once its first message comes back.
		bool bridged = Spin([&]() { return loaded; });
		int echoes = 0;
		QMetaObject::Connection counting =
			QObject::connect(&widget, &WebViewWidget::WebMsgSignal, &widget,
					 [&echoes](const QString &) { ++echoes; });
		for (int i = 0; bridged && i < 100 && echoes == 0; ++i) {
			widget.SendWebMessage(QStringLiteral("{}"));
			Spin([&]() { return echoes > 0; }, 100);
		}
		QObject::disconnect(counting);
		if (!bridged || echoes == 0) {
			std::fprintf(stderr, "the bridge page did not load or answer\n");
		} else {
			Samples warmUp, backToBack, single;
			if (Measure(widget, 100, 0, warmUp) &&
			    Measure(widget, backToBackRounds, 0, backToBack) &&
			    Measure(widget, singleRounds, idleMs, single)) {
				PrintMedians("back to back", backToBack);
				PrintMedians("one message at a time", single);
				const double bare = Median(backToBack.bare);
				std::printf("back to back: bridge round trip %.3f of the bare one\n",
					    Median(backToBack.bridge) / bare);
				std::printf("for the record, one message at a time: bridge round trip "
					    "%.3f of the bare one\n",
					    Median(single.bridge) / Median(single.bare));
				std::printf("ratio what the web bridge adds to a round trip against the "
					    "bare round trip, back to back: %.3f (goal <= 1.2)\n",
					    (Median(backToBack.bridge) - bare) / bare);
				result = 0;
			}
		}
	}
	QProcess::execute(tools + "/stop.sh", {state.path()});
	return result;
}
