/*
 * Helpers that let tests wait for what a web page does asynchronously and read back what it
 * reported to the local service. Script results and page logs are both awaited by one polling
 * loop. Nothing is kept between calls: each log read is a new request to the service.
 */
#include "WebTestSupport.h"
#include "LocalService.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonObject>
#include <QPointer>
#include <QTest>
#include <QUrlQuery>
#include <QWebEnginePage>
#include <QWidget>

#include <memory>

bool WaitUntil(const std::function<bool()> &condition, int timeoutMs)
{
	QElapsedTimer clock;
	clock.start();
	while (!condition()) {
		// The limit is tested only between checks, so a slow condition can overrun it; the last
		// check decides the result.
		if (clock.elapsed() > timeoutMs)
			return condition();
		// Runs the event loop, without which the callback in RunScript would not arrive.
		QTest::qWait(20);
	}
	return true;
}

QVariant RunScript(QWebEnginePage *page, const QString &script, int timeoutMs)
{
	// Shared with the callback, which may still run after a timeout has ended this function; the
	// caller then gets an invalid QVariant.
	auto result = std::make_shared<QVariant>();
	auto done = std::make_shared<bool>(false);
	page->runJavaScript(script, [result, done](const QVariant &value) {
		*result = value;
		*done = true;
	});
	WaitUntil([done]() { return *done; }, timeoutMs);
	return *result;
}

std::string PageUrl(const LocalService &service, const std::string &pathAndQuery,
		    const QString &listener)
{
	return "https://127.0.0.1:" + std::to_string(service.Port(listener)) + pathAndQuery;
}

QJsonArray PageLog(const LocalService &service, const QString &page, const QString &kind)
{
	QUrlQuery query;
	query.addQueryItem(QStringLiteral("page"), page);
	query.addQueryItem(QStringLiteral("kind"), kind);
	return service.Admin("GET", "/admin/pages/log?" + query.toString(QUrl::FullyEncoded))
		.toArray();
}

QStringList PageTexts(const LocalService &service, const QString &page, const QString &kind)
{
	QStringList texts;
	for (const QJsonValue &entry : PageLog(service, page, kind))
		texts << entry.toObject().value(QStringLiteral("text")).toString();
	return texts;
}

bool WaitForPageTexts(const LocalService &service, const QString &page, const QString &kind,
		      int count, int timeoutMs)
{
	// Texts logged before the call count too.
	return WaitUntil([&]() { return PageLog(service, page, kind).size() >= count; },
			 timeoutMs);
}

std::string TakeScreenshot(QWidget *widget, const QString &name,
			   const std::vector<ScreenshotFolder::Colour> &colours)
{
	// From the X server, which holds what the web engine drew as well.
	return ScreenshotFolder().TakeShowing(widget, name, colours).toStdString();
}
