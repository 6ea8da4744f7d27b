#pragma once

#include <QElapsedTimer>
#include <QWidget>

#include <string>

class CustomWebView;
class QLabel;
class QMovie;
class QStackedWidget;
class QTimer;
class WebTransContext;

// A web page with a loading page in front of it until the page has loaded. Failed loads
// are retried, the page is reloaded after its render process ended, and pages talk to
// the program through the bridge object "context" once InitWebChannel ran.
class WebViewWidget : public QWidget {
	Q_OBJECT

public:
	explicit WebViewWidget(QWidget *parent = nullptr);

	void LoadUrl(const std::string &url);
	// True while the page shows, false while the loading page does.
	bool IsWebPageShown() const;
	// Hands the text to the page's sendWebMessage at once, also while loading.
	void SendWebMessage(const QString &text);
	// Calls a global page function without arguments.
	void RunJsFunction(const QString &name);
	void SetHoverNotify(bool notify) { hoverNotify = notify; }
	void InitWebChannel();
	void ShowLoadingPage();

	CustomWebView *GetView() const { return view; }
	// Time between reloads while the page cannot be shown; 5000 ms unless changed.
	void SetRetryInterval(int ms) { retryIntervalMs = ms; }
	// How long a load that has not finished is left alone before a retry starts it again;
	// 30000 ms unless changed.
	void SetPendingLoadLimit(int ms) { pendingLoadLimitMs = ms; }
	// A line under the loading animation once a load has failed, until a load succeeds;
	// none unless set.
	void SetFailureText(const QString &text);
	bool IsFailureShown() const;

signals:
	void LoadCompleteSignal();
	void WebMsgSignal(const QString &msg);
	void WebSocketMsgSignal(const QString &msg);

public slots:
	void LoadFinished(bool ok);
	void OnRenderReopen();

protected:
	void enterEvent(QEvent *event) override;
	void leaveEvent(QEvent *event) override;

private:
	void ReloadTick();
	void SendHoverMessage(const char *event);

	void ShowFailure(bool failed);

	QLabel *loadingLabel = nullptr;
	QLabel *failureLabel = nullptr;
	// Takes the spinner's place while the page fails for a reason waiting does not mend.
	QLabel *problemLabel = nullptr;
	QString problem;
	QMovie *loadingMovie = nullptr;
	QTimer *reloadTimer = nullptr;
	QStackedWidget *stack = nullptr;
	bool hoverNotify = false;
	CustomWebView *view = nullptr;
	WebTransContext *bridge = nullptr;
	int retryIntervalMs = 5000;
	int pendingLoadLimitMs = 30000;
	bool loadPending = false;
	QElapsedTimer pendingClock;
};
