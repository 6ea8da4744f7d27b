#pragma once

#include <QString>

// Texts that go into scripts run on a web page. Room and page texts reach a page only
// through these, so they stay data and can never close a string and run as script.

// The text as the inside of a single-quoted JavaScript string literal: quotes,
// backslashes, control characters, line and paragraph separators, unpaired surrogates
// and the angle brackets (so "</script>" cannot end an HTML script) are escaped.
QString JsStringLiteralBody(const QString &text);

// "sendWebMessage('<text>');" with the text escaped as above.
QString MakeSendWebMessageScript(const QString &text);

// True for a dotted name of JavaScript identifiers ("getPPTStatus", "player.reset").
bool IsJsFunctionName(const QString &name);
