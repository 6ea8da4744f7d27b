#pragma once

#include "ScreenshotFolder.h"

#include <QJsonArray>
#include <QString>
#include <QVariant>

#include <functional>
#include <string>
#include <vector>

class LocalService;
class QWebEnginePage;
class QWidget;

// Spins the event loop until the condition holds; false when it did not within timeoutMs.
bool WaitUntil(const std::function<bool()> &condition, int timeoutMs = 10000);

// Runs a script on the page and waits for its result.
QVariant RunScript(QWebEnginePage *page, const QString &script, int timeoutMs = 10000);

// "https://127.0.0.1:<port of listener>" + pathAndQuery.
std::string PageUrl(const LocalService &service, const std::string &pathAndQuery,
		    const QString &listener = QStringLiteral("api"));

// The texts the service's pages reported, oldest first, for one page and kind.
QJsonArray PageLog(const LocalService &service, const QString &page, const QString &kind);
QStringList PageTexts(const LocalService &service, const QString &page, const QString &kind);
// Waits until the page reported at least count texts of the kind.
bool WaitForPageTexts(const LocalService &service, const QString &page, const QString &kind,
		      int count, int timeoutMs = 10000);

// The picture of the widget as the screen shows it, saved as <build>/screenshots/<name>.png,
// once it shows the colours (see ScreenshotFolder::TakeShowing); what it lacked, or empty.
std::string TakeScreenshot(QWidget *widget, const QString &name,
			   const std::vector<ScreenshotFolder::Colour> &colours);

// The colours of the local service's pages.
constexpr QRgb kPageBackground = 0x1f2127;
constexpr QRgb kPagePanel = 0x16181d; // the chat page's header and footer
constexpr QRgb kPageAccent = 0x2f7cf6; // buttons
