#pragma once

#include <QObject>
#include <QPointer>

class BasicTips;
class BasicWebInteract;
class InteractListDialog;
class QTimer;
class QWidget;

// The way from the main window's interaction button to a module's page: the grid of the
// channel's modules, then the chosen module's page in a web dialog, with a toast while it
// loads and a warning when it has not loaded within 10 seconds. One page at a time. The
// modules and the page addresses come from the room client. GUI thread.
class WebInteractManager : public QObject
{
	Q_OBJECT

public:
	// parent: the main window, which places the dialogs; the toasts show over tipsParent
	// (the window's page area), or over the window when it is null.
	explicit WebInteractManager(QWidget *parent, QWidget *tipsParent = nullptr);
	~WebInteractManager() override;

	// Shows the grid, or brings it forward with a shake when it is up already; a warning
	// instead when the channel has no modules.
	void ShowInteractList();

	InteractListDialog *GetListDialog() const;
	BasicWebInteract *GetWebDialog() const;

	static const int loadTimeoutMs = 10000;

public slots:
	// Opens the module's page; moduleName is its code.
	void OnInteractionSelected(int moduleId, const QString &moduleName);
	void OnTimeout();
	void OnWebFinish();

private:
	void ShowOverWindow(QWidget *dialog);
	void Warn();
	void DropWebDialog();

	QPointer<InteractListDialog> listDialog;
	QPointer<BasicWebInteract> webDialog;
	// The toast closes and deletes itself: held guarded.
	QPointer<BasicTips> loadingTips;
	QWidget *mainWindow = nullptr;
	QPointer<QWidget> tipsParent;
	QTimer *timeoutTimer = nullptr;
};
