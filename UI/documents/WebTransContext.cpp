/*
 * Passes page messages on as signals, unchanged, and writes the page's log text to the program's
 * log.
 */
#include "WebTransContext.h"

#include <util/base.h>

void WebTransContext::onMsg(const QString &msg)
{
	emit WebMsgSignal(msg);
}

void WebTransContext::onSocketMsg(const QString &msg)
{
	emit SockMsgSignal(msg);
}

void WebTransContext::onLogMsg(const QString &msg)
{
	blog(LOG_INFO, "[webview]:%s", msg.toUtf8().constData());
}
