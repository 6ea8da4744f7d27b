/*
 * Lets the user pick one of the channel's interaction modules and opens its web page.
 * ShowInteractList puts up the list, whose choice arrives in OnInteractionSelected; that checks
 * the address, creates the page's dialog and starts a loading tip and a timer. The wait ends in
 * OnWebFinish, on the dialog's signal, or in OnTimeout, which warns and drops the dialog. One list
 * and one page dialog are kept at a time.
 */
#include "WebInteractManager.h"
#include "BasicWebInteract.h"
#include "InteractListDialog.h"
#include "InteractionsManager.h"
#include "WebWindowEffects.h"

#include <QTimer>
#include <QUrl>

#include "BasicTips.h"
#include "OBSApp.h"
#include "RoomClient.h"

#include <util/base.h>

namespace
{

const char *const customModule = "custom";
const int customShowDelayMs = 100;
const int loadingTipSeconds = 11;

InteractionsManager *ChannelModules()
{
	return RoomClient::Instance()->GetInteractionsManager();
}

} // namespace

WebInteractManager::WebInteractManager(QWidget *parent, QWidget *tipsParent)
	: QObject(parent), mainWindow(parent), tipsParent(tipsParent ? tipsParent : parent)
{
}

WebInteractManager::~WebInteractManager()
{
	// The dialogs are children of the main window, not of this object, so they would outlive it
	// unless closed here.
	if (listDialog)
		listDialog->close();
	if (loadingTips)
		loadingTips->close();
	DropWebDialog();
}

InteractListDialog *WebInteractManager::GetListDialog() const
{
	return listDialog;
}

BasicWebInteract *WebInteractManager::GetWebDialog() const
{
	return webDialog;
}

void WebInteractManager::ShowInteractList()
{
	InteractionsManager *modules = ChannelModules();
	// Tested first, because a list refused for its size is also empty and would otherwise get the
	// general warning.
	if (modules && modules->Modules().empty() && modules->ListTooLarge()) {
		if (tipsParent)
			BasicTips::ShowTips(tipsParent, QTStr("InteractionListTooLarge"), TipWarning);
		return;
	}
	if (!modules || modules->Modules().empty()) {
		Warn();
		return;
	}
	if (listDialog) {
		ShowOverWindow(listDialog);
		ShakeWindow(listDialog);
		FlashMainWindow();
		return;
	}
	listDialog = new InteractListDialog(modules, mainWindow);
	// Queued: the grid's button has finished its click before the grid closes.
	connect(listDialog.data(), &InteractListDialog::ModuleChosen, this,
		&WebInteractManager::OnInteractionSelected, Qt::QueuedConnection);
	ShowOverWindow(listDialog);
}

void WebInteractManager::ShowOverWindow(QWidget *dialog)
{
	// The :: is needed: inside the class, the plain name finds only this one-argument member.
	if (mainWindow && mainWindow->isVisible())
		::ShowOverWindow(dialog, mainWindow);
	else
		dialog->show();
}

void WebInteractManager::OnInteractionSelected(int moduleId, const QString &moduleName)
{
	if (listDialog)
		listDialog->close();

	// A page already on screen keeps its place and the new choice is dropped; one not yet visible
	// is replaced further down.
	if (webDialog && webDialog->isVisible()) {
		webDialog->activateWindow();
		webDialog->raise();
		ShakeWindow(webDialog);
		FlashMainWindow();
		return;
	}

	const QUrl url(QString::fromStdString(RoomClient::Instance()->GetInteractionUrl(moduleId)),
		       QUrl::StrictMode);
	const QString scheme = url.scheme().toLower();
	// An empty address ends here too, since an empty QUrl is not valid.
	if (!url.isValid() || scheme != QLatin1String("https")) {
		// Pages load only over HTTPS. The scheme alone: the address may carry the
		// channel's sign.
		blog(LOG_WARNING, "[Interaction]: module %d has no web page to open (scheme \"%s\")",
		     moduleId, scheme.left(32).toUtf8().constData());
		Warn();
		return;
	}

	if (webDialog) {
		// Still loading: the new choice takes its place.
		if (loadingTips)
			loadingTips->close();
		DropWebDialog();
	}
	if (!timeoutTimer) {
		// Created and connected once, then reused, so a timeout calls OnTimeout just once.
		timeoutTimer = new QTimer(this);
		timeoutTimer->setSingleShot(true);
		// A coarse timer may fire up to half a second early at this length.
		timeoutTimer->setTimerType(Qt::PreciseTimer);
		connect(timeoutTimer, &QTimer::timeout, this, &WebInteractManager::OnTimeout);
	}

	webDialog = new BasicWebInteract(mainWindow);
	connect(webDialog.data(), &BasicWebInteract::SignalLoadTimeout, this,
		&WebInteractManager::OnWebFinish);
	webDialog->OpenUrl(url);
	if (tipsParent)
		loadingTips = BasicTips::ShowTipsEx(tipsParent, QTStr("InteractionLoading"),
						    TipInfo, 0, loadingTipSeconds, false, false,
						    false);
	// Starting a running timer restarts it, so a page that replaces another gets the full time.
	timeoutTimer->start(loadTimeoutMs);

	if (moduleName == QLatin1String(customModule)) {
		// A custom module's dialog is shown after 100 ms even if still loading. The guarded
		// pointer covers a dialog replaced or dropped in between.
		QPointer<BasicWebInteract> dialog = webDialog;
		QTimer::singleShot(customShowDelayMs, this, [this, dialog]() {
			if (dialog && !dialog->isVisible())
				ShowOverWindow(dialog);
		});
	}
}

void WebInteractManager::OnTimeout()
{
	if (loadingTips)
		loadingTips->close();
	// The timer runs only while a page loads: a dialog still here never loaded.
	if (webDialog) {
		Warn();
		DropWebDialog();
	}
	if (timeoutTimer)
		timeoutTimer->stop();
}

void WebInteractManager::OnWebFinish()
{
	if (loadingTips)
		loadingTips->close();
	// Without this, OnTimeout would later drop the page that has just finished.
	if (timeoutTimer)
		timeoutTimer->stop();
}

void WebInteractManager::Warn()
{
	if (tipsParent)
		BasicTips::ShowTips(tipsParent, QTStr("InteractionWarning"), TipWarning);
}

void WebInteractManager::DropWebDialog()
{
	if (!webDialog)
		return;
	BasicWebInteract *dialog = webDialog;
	// Cleared before the deletion, so anything that runs during it finds no page dialog.
	webDialog = nullptr;
	dialog->setParent(nullptr);
	delete dialog;
}
