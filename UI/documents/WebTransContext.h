#pragma once

#include <QObject>

// The object that pages reach as "context" through the web channel. Calls from the page
// arrive as slot calls on the GUI thread.
class WebTransContext : public QObject {
	Q_OBJECT

public:
	using QObject::QObject;

public slots:
	void onMsg(const QString &msg);
	void onSocketMsg(const QString &msg);
	void onLogMsg(const QString &msg);

signals:
	void WebMsgSignal(const QString &msg);
	void SockMsgSignal(const QString &msg);
};
