/*
 * Keeps a two-page stack, the loading page at index 0 and the web view at index 1, and moves
 * between them as loads end. A load's start sets the pending flag and clock, and its end either
 * shows the view and stops the retry timer or goes back to the loading page, which restarts that
 * timer. Each tick reloads the view unless a pending load still has time left. The certificate
 * text in "problem" decides whether the loading page shows the spinner or an explanation.
 */
#include "WebViewWidget.h"
#include "CustomWebPage.h"
#include "CustomWebView.h"
#include "WebScriptText.h"
#include "WebTransContext.h"
#include "OBSApp.h"

#include <QHBoxLayout>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMovie>
#include <QStackedWidget>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <QWebChannel>
#include <QWebEngineProfile>

#include <util/base.h>

// The library's resources (the loading animation) are linked in only when asked for.
static void InitDocumentsResources()
{
	Q_INIT_RESOURCE(documents);
}

WebViewWidget::WebViewWidget(QWidget *parent) : QWidget(parent)
{
	// Has to run before the movie below opens its ":/res" path, which does not exist until the
	// resources are registered.
	InitDocumentsResources();
	loadingLabel = new QLabel(this);
	loadingLabel->setObjectName(QStringLiteral("loadingLabel"));
	loadingMovie = new QMovie(QStringLiteral(":/res/images/gif/loading.gif"), QByteArray(),
				  loadingLabel);
	loadingMovie->setScaledSize(QSize(32, 32));
	loadingLabel->setMovie(loadingMovie);

	reloadTimer = new QTimer(this);
	reloadTimer->setObjectName(QStringLiteral("reloadTimer"));

	stack = new QStackedWidget(this);
	auto *loadingPage = new QWidget(stack);
	loadingPage->setObjectName(QStringLiteral("loadingPage"));
	problemLabel = new QLabel(loadingPage);
	problemLabel->setObjectName(QStringLiteral("problemLabel"));
	// It names the certificate's problem, with the service's own host names.
	problemLabel->setTextFormat(Qt::PlainText);
	problemLabel->setWordWrap(true);
	problemLabel->setAlignment(Qt::AlignCenter);
	problemLabel->hide();
	auto *loadingLayout = new QHBoxLayout(loadingPage);
	loadingLayout->addStretch();
	auto *loadingColumn = new QVBoxLayout();
	loadingColumn->addStretch();
	loadingColumn->addWidget(loadingLabel, 0, Qt::AlignHCenter);
	failureLabel = new QLabel(loadingPage);
	failureLabel->setObjectName(QStringLiteral("loadFailedLabel"));
	failureLabel->setAlignment(Qt::AlignCenter);
	failureLabel->setWordWrap(true);
	failureLabel->hide();
	loadingColumn->addWidget(failureLabel, 0, Qt::AlignHCenter);
	loadingColumn->addStretch();
	loadingLayout->addLayout(loadingColumn);
	// Stretch 1 against the spacers' 0 gives the problem text the row's spare width. While hidden
	// it takes no space, so the spinner column stays centred.
	loadingLayout->addWidget(problemLabel, 1);
	loadingLayout->addStretch();

	view = new CustomWebView(stack);
	// The order of these two calls fixes the indexes 0 and 1 that the rest of the class uses as
	// plain numbers.
	stack->addWidget(loadingPage);
	stack->addWidget(view);

	auto *layout = new QVBoxLayout(this);
	layout->setContentsMargins(0, 0, 0, 0);
	layout->setSpacing(0);
	layout->addWidget(stack);

	// Another view's page that is loading keeps what the cache holds: clearing it now
	// would stall that page until its retry.
	QWebEngineProfile *profile = view->page()->profile();
	if (!CustomWebView::AnyPageLoading())
		profile->clearHttpCache();
	profile->clearAllVisitedLinks();
	stack->setCurrentIndex(0);
	loadingMovie->start();

	view->SetReloadHook([this]() { ShowLoadingPage(); });
	// Restarting the clock here gives each retry the full pending limit again.
	connect(view, &QWebEngineView::loadStarted, this, [this]() {
		loadPending = true;
		pendingClock.start();
	});
	connect(view, &QWebEngineView::loadFinished, this, &WebViewWidget::LoadFinished);
	connect(view, &QWebEngineView::renderProcessTerminated, this,
		&WebViewWidget::OnRenderReopen);
	connect(reloadTimer, &QTimer::timeout, this, &WebViewWidget::ReloadTick);
}

void WebViewWidget::LoadUrl(const std::string &url)
{
	view->setUrl(QUrl(QString::fromStdString(url)));
	// Set here as well as on loadStarted, so the load counts as pending from the request on.
	loadPending = true;
	pendingClock.start();
	// A first load that never finishes is tried again like a failed one.
	if (!IsWebPageShown())
		reloadTimer->start(retryIntervalMs);
}

bool WebViewWidget::IsWebPageShown() const
{
	return stack->currentIndex() == 1;
}

void WebViewWidget::SendWebMessage(const QString &text)
{
	view->SendWebMessage(text);
}

void WebViewWidget::RunJsFunction(const QString &name)
{
	// The name is pasted into script source, so only a plain function name may pass: "refresh"
	// runs as "refresh();".
	if (!IsJsFunctionName(name)) {
		blog(LOG_WARNING, "[webview]: not a page function name, not called");
		return;
	}
	view->page()->runJavaScript(name + QStringLiteral("();"));
}

void WebViewWidget::SetFailureText(const QString &text)
{
	// Visibility is decided in ShowFailure: a label hidden for lack of text stays hidden until the
	// next failure.
	failureLabel->setText(text);
}

bool WebViewWidget::IsFailureShown() const
{
	// isHidden tells whether the label itself was hidden, so the answer holds even while this
	// widget is not on screen.
	return !failureLabel->isHidden();
}

void WebViewWidget::ShowFailure(bool failed)
{
	// A certificate problem says more than the owner's general text.
	failureLabel->setVisible(failed && !failureLabel->text().isEmpty() && problem.isEmpty());
}

void WebViewWidget::InitWebChannel()
{
	// A second run would connect the signals again and deliver each message twice.
	if (bridge)
		return;
	bridge = new WebTransContext(this);
	auto *channel = new QWebChannel(this);
	channel->registerObject(QStringLiteral("context"), bridge);
	view->page()->setWebChannel(channel);
	connect(bridge, &WebTransContext::WebMsgSignal, this, &WebViewWidget::WebMsgSignal);
	connect(bridge, &WebTransContext::SockMsgSignal, this, &WebViewWidget::WebSocketMsgSignal);
}

void WebViewWidget::ShowLoadingPage()
{
	// The page is still tried again: a certificate mended on the server shows the page.
	const bool troubled = !problem.isEmpty();
	problemLabel->setText(problem);
	problemLabel->setVisible(troubled);
	loadingLabel->setVisible(!troubled);
	if (troubled)
		loadingMovie->stop();
	else
		loadingMovie->start();
	stack->setCurrentIndex(0);
	// Starting a running timer begins its interval anew, and a changed retry interval takes effect
	// here.
	reloadTimer->start(retryIntervalMs);
}

void WebViewWidget::LoadFinished(bool ok)
{
	// Cleared before the early return below, so a refused link does not leave ReloadTick waiting
	// for a load that is over.
	loadPending = false;
	auto *page = qobject_cast<CustomWebPage *>(view->page());
	// A refused link leaves the page as it was; the engine still calls that a failed load.
	if (!ok && page && page->TakeRefusedNavigation())
		return;

	stack->setCurrentIndex(ok ? 1 : 0);
	if (!ok) {
		const QString certificate = page ? page->CertificateProblem() : QString();
		problem = certificate.isEmpty()
				  ? QString()
				  : QTStr("Basic.Web.CertificateError").arg(certificate);
	}
	// ShowFailure reads "problem", so it has to follow the block that sets it.
	ShowFailure(!ok);
	if (!ok) {
		ShowLoadingPage();
		return;
	}
	// Otherwise a later loading page would show the old certificate text instead of the spinner.
	problem.clear();
	// The timer repeats, so left running it would keep reloading the page now on show.
	reloadTimer->stop();
	loadingMovie->stop();
	emit LoadCompleteSignal();
}

void WebViewWidget::OnRenderReopen()
{
	// The ended process will not finish its load. With the flag left set, ticks would hold off the
	// reload until the pending limit had passed.
	loadPending = false;
	QWebEngineProfile *profile = view->page()->profile();
	profile->clearAllVisitedLinks();
	if (!CustomWebView::AnyPageLoading())
		profile->clearHttpCache();
	profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
	ShowFailure(true);
	ShowLoadingPage();
	blog(LOG_INFO, "[webview] web render terminal");
}

void WebViewWidget::ReloadTick()
{
	// A reload cancels the load in progress: a slow page gets its time first.
	if (loadPending && pendingClock.elapsed() < pendingLoadLimitMs)
		return;
	// With the defaults of 5000 and 30000 ms, ticks pass while a load is pending and the first one
	// with 30 s on the clock reloads.
	view->reload();
}

void WebViewWidget::SendHoverMessage(const char *event)
{
	// The page receives compact JSON such as {"slideEvent":"mouseenter"}.
	QJsonObject message{{QStringLiteral("slideEvent"), QString::fromLatin1(event)}};
	SendWebMessage(QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact)));
}

void WebViewWidget::enterEvent(QEvent *event)
{
	if (hoverNotify && IsWebPageShown())
		SendHoverMessage("mouseenter");
	QWidget::enterEvent(event);
}

void WebViewWidget::leaveEvent(QEvent *event)
{
	// The check is made for each event alone, so a page that appeared under the pointer can get a
	// leave without an enter.
	if (hoverNotify && IsWebPageShown())
		SendHoverMessage("mouseleave");
	QWidget::leaveEvent(event);
}
