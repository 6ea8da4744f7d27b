#include "BasicWebInteract.h"
#include "CustomWebView.h"
#include "WebDesktopLinks.h"
#include "WebWindowEffects.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebEngineDownloadItem>
#include <QWebEngineProfile>

#include "HotkeyEventFilter.h"
#include "OBSApp.h"
#include "OBSEventFilter.h"

#include <algorithm>

namespace {

const char *const sizeQuery =
	"[document.body.getAttribute('data-width'),document.body.getAttribute('data-height')]";
const int maxPageExtent = 8192;

} // namespace

BasicWebInteract::BasicWebInteract(QWidget *parent) : QDialog(parent)
{
	setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
	setAttribute(Qt::WA_MacAlwaysShowToolWindow);
	setAttribute(Qt::WA_DeleteOnClose);
	setMinimumSize(800, 550);

	BuildTitle();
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

// The dialog title strip of the program's frameless dialogs: a title, a close button,
// and dragging the dialog by the strip.
void BasicWebInteract::BuildTitle()
{
	title = new QWidget(this);
	title->setObjectName(QStringLiteral("customTitle"));
	title->setFixedHeight(50);
	auto *background = new QWidget(title);
	background->setObjectName(QStringLiteral("titleBg"));
	titleLabel = new QLabel(background);
	titleLabel->setObjectName(QStringLiteral("titleLabel"));
	auto *close = new QPushButton(QStringLiteral("\u2715"), background);
	close->setObjectName(QStringLiteral("close"));
	close->setFixedSize(24, 24);
	close->setToolTip(QTStr("Close"));
	close->setAutoDefault(false);
	close->setFocusPolicy(Qt::NoFocus);
	close->setCursor(Qt::PointingHandCursor);
	connect(close, &QPushButton::clicked, this, &QWidget::close);

	auto *row = new QHBoxLayout(background);
	row->setSpacing(8);
	row->setContentsMargins(16, 0, 8, 0);
	row->addWidget(titleLabel, 1);
	row->addStretch();
	row->addWidget(close);
	auto *strip = new QVBoxLayout(title);
	strip->setSpacing(0);
	strip->setContentsMargins(0, 0, 0, 0);
	strip->addWidget(background);
	title->installEventFilter(this);
}

bool BasicWebInteract::eventFilter(QObject *watched, QEvent *event)
{
	if (watched != title)
		return QDialog::eventFilter(watched, event);
	auto *mouse = static_cast<QMouseEvent *>(event);
	switch (event->type()) {
	case QEvent::MouseButtonPress:
		dragging = mouse->button() == Qt::LeftButton;
		dragOffset = mouse->globalPos() - frameGeometry().topLeft();
		break;
	case QEvent::MouseMove:
		if (dragging && (mouse->buttons() & Qt::LeftButton))
			move(mouse->globalPos() - dragOffset);
		break;
	case QEvent::MouseButtonRelease:
		dragging = false;
		break;
	default:
		break;
	}
	return QDialog::eventFilter(watched, event);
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
	titleLabel->setText(view->title());
	QPointer<BasicWebInteract> self(this);
	view->page()->runJavaScript(QString::fromLatin1(sizeQuery), [self](const QVariant &result) {
		if (self)
			self->ApplyPageSize(result);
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
