#pragma once

#include <QJsonArray>
#include <QString>
#include <QVariant>

#include <functional>
#include <string>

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

// Saves a picture of the widget as <build>/screenshots/<name>.png for people to look at.
void SaveScreenshot(QWidget *widget, const QString &name);
