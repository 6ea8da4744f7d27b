#include "BasicWebInteract.h"
#include "CustomWebView.h"
#include "WebDesktopLinks.h"
#include "WebWindowEffects.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebEngineDownloadItem>
#include <QWebEngineProfile>

#include "CustomTitle.h"
#include "HotkeyEventFilter.h"
#include "OBSApp.h"
#include "OBSEventFilter.h"

#include <algorithm>

namespace {

const char *const sizeQuery =
	"[document.body.getAttribute('data-width'),document.body.getAttribute('data-height')]";
const int maxPageExtent = 8192;
// The show step waits this many times 100 ms for the page's size, so the dialog does not
// show at one size and jump to another; a page that does not answer shows at the old size.
const int maxSizeWaits = 20;

} // namespace

BasicWebInteract::BasicWebInteract(QWidget *parent) : QDialog(parent)
{
	setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
	setAttribute(Qt::WA_MacAlwaysShowToolWindow);
	setAttribute(Qt::WA_DeleteOnClose);
	setMinimumSize(800, 550);
	// A page that declares no size keeps this one.
	resize(minimumSize());

	title = new CustomTitle(this);
	title->setObjectName(QStringLiteral("customTitle"));
	title->setFixedHeight(50);
	title->SetTitle(this, QString());
	view = new CustomWebView(this);
	auto *webWidget = new QWidget(this);
	webWidget->setObjectName(QStringLiteral("webWidget"));
	auto *webLayout = new QHBoxLayout(webWidget);
	webLayout->setContentsMargins(1, 1, 1, 1);
	webLayout->addWidget(view);

	auto *layout = new QVBoxLayout(this);
	layout->setContentsMargins(0, 0, 0, 0);
	layout->setSpacing(0);
	layout->addWidget(title);
	layout->addWidget(webWidget);

	OBSEventFilter *hotkeys = CreateHotkeyEventFilter();
	hotkeys->setParent(this);
	installEventFilter(hotkeys);

	showTimer = new QTimer(this);
	showTimer->setSingleShot(true);
	connect(showTimer.data(), &QTimer::timeout, this, &BasicWebInteract::ShowStep);
	hide();
}

void BasicWebInteract::AdoptPage(QWebEnginePage *page)
{
	QWebEnginePage *old = view->page();
	view->setPage(page);
	if (old && old != page && old->parent() == view)
		old->deleteLater();
}

void BasicWebInteract::OpenUrl(const QUrl &url)
{
	view->setUrl(url);
	connect(view->page()->profile(), &QWebEngineProfile::downloadRequested, this,
		&BasicWebInteract::webDownload, Qt::UniqueConnection);
	connect(view.data(), &QWebEngineView::loadFinished, this, &BasicWebInteract::webFinished,
		Qt::UniqueConnection);
}

void BasicWebInteract::webDownload(QWebEngineDownloadItem *item)
{
	// Every dialog listens on the one profile: each hands over its own page's downloads.
	if (!item || !view || item->page() != view->page())
		return;
	OpenWebUrlOnDesktop(item->url(), "download");
	// Not accepted: the engine drops the download, nothing is stored.
}

void BasicWebInteract::webFinished(bool ok)
{
	if (!ok || !view)
		return;
	title->SetTitle(this, view->title());
	QPointer<BasicWebInteract> self(this);
	sizeAnswered = false;
	sizeWaits = 0;
	view->page()->runJavaScript(QString::fromLatin1(sizeQuery), [self](const QVariant &result) {
		if (!self)
			return;
		self->ApplyPageSize(result);
		self->sizeAnswered = true;
	});
	showTimer->start(200);
}

void BasicWebInteract::ApplyPageSize(const QVariant &result)
{
	const QVariantList values = result.toList();
	if (result.type() != QVariant::List || values.size() != 2 || values[0].isNull() ||
	    values[1].isNull())
		return;
	// The page's numbers, kept within what a screen can show.
	const int width = std::clamp(values[0].toInt(), 0, maxPageExtent);
	const int height = std::clamp(values[1].toInt(), 0, maxPageExtent);
	setFixedSize(std::max(width + 2, 118), height + 52);
}

void BasicWebInteract::ShowStep()
{
	showTimer->stop();
	if (!sizeAnswered && !isVisible() && ++sizeWaits < maxSizeWaits) {
		showTimer->start(100);
		return;
	}
	if (!isVisible())
		ShowOverMainWindow(this);
	emit SignalLoadTimeout();
}

void BasicWebInteract::closeEvent(QCloseEvent *event)
{
	if (view)
		view->page()->triggerAction(QWebEnginePage::RequestClose);
	event->accept();
}
