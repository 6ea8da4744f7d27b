#pragma once

#include <QDialog>
#include <QPointer>

class CustomWebView;
class QLabel;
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
	bool eventFilter(QObject *watched, QEvent *event) override;

private:
	void BuildTitle();
	void ApplyPageSize(const QVariant &result);
	void ShowStep();

	QWidget *title = nullptr;
	QLabel *titleLabel = nullptr;
	QPointer<CustomWebView> view;
	QPointer<QTimer> showTimer;
	QPoint dragOffset;
	bool dragging = false;
};
