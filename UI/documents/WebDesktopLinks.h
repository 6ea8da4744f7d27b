#pragma once

class QUrl;

// Hands an address from a web page (a download, a link) to the desktop's default
// handler. Only http and https go there; any other scheme is refused with a log line.
// Returns true when the address was handed over.
bool OpenWebUrlOnDesktop(const QUrl &url, const char *what);

// True for the schemes the web engine loads itself (http, https, about, data, blob, qrc,
// file); the engine would hand a navigation to any other scheme to the desktop.
bool IsEngineScheme(const QUrl &url);
