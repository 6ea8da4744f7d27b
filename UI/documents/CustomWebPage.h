#pragma once

#include <QWebEnginePage>

// The page of every web view of the program. The engine would hand a navigation to a
// scheme it does not load itself (mailto:, a custom scheme) to the desktop; such
// navigations are refused here with a log line, and so are pages over plain HTTP: pages
// load only over HTTPS. Certificate errors keep the engine's
// default, the page does not load, and are kept so the view can name them.
class CustomWebPage : public QWebEnginePage {
	Q_OBJECT

public:
	CustomWebPage(QWebEngineProfile *profile, QObject *parent);

	// True once after a main-frame navigation was refused: the engine then reports the
	// load as failed although the page shown is still the one before.
	bool TakeRefusedNavigation();
	// The host and the engine's description of a certificate refused since the last load
	// started, as "host: description"; "" when none was.
	QString CertificateProblem() const { return certificateProblem; }

protected:
	bool acceptNavigationRequest(const QUrl &url, NavigationType type,
				     bool isMainFrame) override;
	bool certificateError(const QWebEngineCertificateError &error) override;

private:
	void NoteRefusal(bool isMainFrame);

	bool refusedNavigation = false;
	// The page a refusal left in place; the engine may start a load of it for the refused
	// navigation, which is no new load.
	QUrl refusedFrom;
	bool refusalStarted = false;
	QString certificateProblem;
};
