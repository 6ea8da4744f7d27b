#pragma once

#include <QPointer>
#include <QWebEngineView>

#include <functional>

class BasicWebInteract;
class QContextMenuEvent;

// The program's embedded browser view: its user agent and memory cache on the default
// profile, a context menu with one refresh entry, and one popup dialog for pages that
// open new windows.
class CustomWebView : public QWebEngineView {
	Q_OBJECT

public:
	explicit CustomWebView(QWidget *parent = nullptr);
	~CustomWebView() override;

	// Calls the page's sendWebMessage with the text as its one string argument; no wait.
	void SendWebMessage(const QString &text);
	// Run in place of the page's own reload when the refresh entry is picked.
	void SetReloadHook(std::function<void()> hook) { reloadHook = std::move(hook); }
	BasicWebInteract *GetPopup() const;

	static QString UserAgent();
	// True while a view of the program has a page load in flight. Clearing the shared
	// profile's HTTP cache then would stall that load: the engine leaves its requests
	// unanswered.
	static bool AnyPageLoading();

public slots:
	void ContextMenu(const QPoint &globalPos);
	void WebActionTriggered(bool checked);

protected:
	void contextMenuEvent(QContextMenuEvent *event) override;
	QWebEngineView *createWindow(QWebEnginePage::WebWindowType type) override;

private:
	void SetLoading(bool loading);

	QPointer<BasicWebInteract> popup;
	bool pageLoading = false;
	std::function<void()> reloadHook;
};
