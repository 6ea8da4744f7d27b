#pragma once

#include "CustomWebView.h"

#include <QDialog>
#include <QPointer>

class CustomTitle;
class QTimer;
class QUrl;
class QWebEngineDownloadItem;
class QWebEnginePage;

// The frameless web dialog: popups of the web views and the interaction pages. It stays
// hidden until its page has loaded, takes the size the page asks for, and then shows
// itself over the main window.
class BasicWebInteract : public QDialog {
	Q_OBJECT

public:
	explicit BasicWebInteract(QWidget *parent = nullptr);

	void OpenUrl(const QUrl &url);
	CustomWebView *GetView() const { return view; }
	// Puts a page made for this dialog (a new window's page) into its view.
	void AdoptPage(QWebEnginePage *page);

signals:
	// The page has loaded and the dialog is up.
	void SignalLoadTimeout();

public slots:
	void webDownload(QWebEngineDownloadItem *item);
	void webFinished(bool ok);

protected:
	void closeEvent(QCloseEvent *event) override;

private:
	void ApplyPageSize(const QVariant &result);
	void ShowStep();

	CustomTitle *title = nullptr;
	QPointer<CustomWebView> view;
	QPointer<QTimer> showTimer;
	// Whether the page has answered the size query since it last loaded.
	bool sizeAnswered = false;
	int sizeWaits = 0;
};
