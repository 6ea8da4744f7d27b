/*
 * Runs a web view on the shared default profile, with its own page class, context menu and popup.
 * Load signals go through SetLoading into a count shared by all views, which AnyPageLoading reads.
 * createWindow answers a page's request for a new window with a single popup dialog, given a fresh
 * page each time.
 */
#include "CustomWebView.h"
#include "BasicWebInteract.h"
#include "CustomWebPage.h"
#include "WebScriptText.h"
#include "WebWindowEffects.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QMenu>
#include <QWebEngineProfile>

#include "OBSApp.h"

namespace {

const char *const clientVersion = "4.3.1";

int viewsLoading = 0;

} // namespace

QString CustomWebView::UserAgent()
{
	return QStringLiteral("zavoridevu/%1 (pc;windows;qtwebengine)(customize:broadcast)")
		.arg(QLatin1String(clientVersion));
}

CustomWebView::CustomWebView(QWidget *parent) : QWebEngineView(parent)
{
	QWebEngineProfile *profile = QWebEngineProfile::defaultProfile();
	setPage(new CustomWebPage(profile, this));
	profile->setHttpUserAgent(UserAgent());
	profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
	setAcceptDrops(false);
	connect(this, &QWebEngineView::loadStarted, this, [this]() { SetLoading(true); });
	connect(this, &QWebEngineView::loadFinished, this, [this]() { SetLoading(false); });
}

CustomWebView::~CustomWebView()
{
	// A view deleted in mid-load would otherwise stay in the count for good.
	SetLoading(false);
	if (popup) {
		popup->setParent(nullptr);
		delete popup;
	}
}

bool CustomWebView::AnyPageLoading()
{
	return viewsLoading > 0;
}

void CustomWebView::SetLoading(bool loading)
{
	// Only a change counts: a second loadStarted before a loadFinished must not add 1 again.
	if (loading == pageLoading)
		return;
	pageLoading = loading;
	viewsLoading += loading ? 1 : -1;
}

BasicWebInteract *CustomWebView::GetPopup() const
{
	return popup;
}

void CustomWebView::SendWebMessage(const QString &text)
{
	page()->runJavaScript(MakeSendWebMessageScript(text));
}

void CustomWebView::contextMenuEvent(QContextMenuEvent *event)
{
	ContextMenu(event->globalPos());
}

void CustomWebView::ContextMenu(const QPoint &globalPos)
{
	auto *menu = new QMenu(this);
	menu->setObjectName(QStringLiteral("webContextMenu"));
	menu->setAttribute(Qt::WA_DeleteOnClose);
	// The action's parent is the page it acts on.
	auto *refresh = new QAction(QTStr("Basic.Web.Refresh"), page());
	refresh->setData(static_cast<int>(QWebEnginePage::Reload));
	connect(refresh, &QAction::triggered, this, &CustomWebView::WebActionTriggered);
	// The page owns the action, so closing the menu would leave it behind; this way it goes with
	// the menu.
	connect(menu, &QObject::destroyed, refresh, &QObject::deleteLater);
	menu->addAction(refresh);
	menu->popup(globalPos);
}

void CustomWebView::WebActionTriggered(bool checked)
{
	auto *action = qobject_cast<QAction *>(sender());
	if (!action)
		return;
	auto *target = qobject_cast<QWebEnginePage *>(action->parent());
	if (!target)
		return;
	auto webAction = static_cast<QWebEnginePage::WebAction>(action->data().toInt());
	// A hook, when set, replaces the engine's own reload.
	if (webAction == QWebEnginePage::Reload && reloadHook) {
		reloadHook();
		return;
	}
	target->triggerAction(webAction, checked);
}

QWebEngineView *CustomWebView::createWindow(QWebEnginePage::WebWindowType type)
{
	// One popup at a time: while it shows, it is brought forward and null refuses the new window.
	if (popup && popup->isVisible()) {
		popup->activateWindow();
		popup->raise();
		ShakeWindow(this);
		FlashMainWindow();
		return nullptr;
	}
	if (!popup)
		popup = new BasicWebInteract(this);

	CustomWebView *popupView = popup->GetView();
	QWebEngineProfile *profile = page()->profile();
	// The profile is shared and a hidden popup is used again, so a plain connection would pile up.
	connect(profile, &QWebEngineProfile::downloadRequested, popup.data(),
		&BasicWebInteract::webDownload, Qt::UniqueConnection);
	// With the popup's view as parent, AdoptPage deletes this page when the next one replaces it.
	auto *newPage = new CustomWebPage(profile, popupView);
	connect(newPage, &QWebEnginePage::loadFinished, popup.data(),
		&BasicWebInteract::webFinished);
	popup->AdoptPage(newPage);
	return popupView;
}
