/*
 * Builds a small pop-up with a QR picture and a copyable link, taking the picture from a disk
 * cache or over HTTP. SetQrCodeUrl leads to LoadQrCode, which shows a usable cached file through
 * ShowQrCode or starts a thread running DownloadWorker. The worker downloads to a temporary file,
 * checks it, moves it to its cache name and queues the outcome to the GUI thread. Both threads
 * share the cancelled flag and the download pointer, while fetchGeneration sorts out late
 * outcomes. CancelDownload has to run before another worker starts and before the object goes.
 */
#include "ShareTipWidget.h"

#include "DownloadedFiles.h"
#include "HttpTask.h"
#include "OBSApp.h"
#include "PictureLoader.h"
#include "PlatformCalls.h"
#include "WidgetHelpers.h"

#include <QClipboard>
#include <QCryptographicHash>
#include <QEvent>
#include <QGuiApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <enginekit/EnginePaths.h>
#include <obs.h>
#include <util/platform.h>

#include <algorithm>

namespace
{

const char *const logTag = "[ShareTipWidget]: ";
const size_t maxFileNameLength = 128;

// Bytes outside ASCII fail the test, so a letter that takes two bytes in UTF-8 becomes two
// underscores in QrCodeFileName.
bool IsSafeFileCharacter(char c)
{
	return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
	       c == '.' || c == '-' || c == '_';
}

// A link a browser takes as it stands: printable ASCII without spaces, quotes or angle
// brackets.
bool NeedsEscaping(const QString &link)
{
	// True as soon as one character falls outside that set: a space (0x20), DEL (0x7f) or a
	// non-ASCII letter. An empty link gives false.
	return std::any_of(link.begin(), link.end(), [](QChar c) {
		return c.unicode() <= 0x20 || c.unicode() >= 0x7f || c == '"' || c == '<' ||
		       c == '>' || c == '\\' || c == '`' || c == '{' || c == '}' || c == '|' ||
		       c == '^';
	});
}

// A file Qt reads as a picture, by its content and no larger than a QR picture may be.
// Only its header is read. Any thread.
bool IsQrPicture(const std::string &path)
{
	const QString file = QString::fromStdString(path);
	// A file of exactly qrMaxBytes (2097152 bytes) still passes. A missing file has size 0 and is
	// turned down by canRead below.
	if (QFileInfo(file).size() > ShareTipWidget::qrMaxBytes)
		return false;
	QImageReader reader(file);
	// The name is no guide to the format: it is derived from the address and may have no
	// extension.
	reader.setDecideFormatFromContent(true);
	return reader.canRead();
}

} // namespace

ShareTipWidget::ShareTipWidget(QWidget *parent) : QWidget(parent)
{
	setWindowFlags(Qt::ToolTip);
	setAttribute(Qt::WA_TranslucentBackground, true);
	// Has to follow the line above: switching WA_TranslucentBackground on makes Qt switch this
	// attribute on as well.
	setAttribute(Qt::WA_NoSystemBackground, false);
	setFocusPolicy(Qt::ClickFocus);
	// The content's 316 by 174 plus the main layout's margin of 1 on every side.
	resize(318, 176);
	BuildLayout();
}

ShareTipWidget::~ShareTipWidget()
{
	// The worker uses this object's members, and destroying a std::thread that is still joinable
	// ends the process, so it is joined first.
	CancelDownload();
}

void ShareTipWidget::CancelDownload()
{
	{
		// The flag and the pointer are handled under one lock, as in DownloadQrCode. Either the
		// worker has published its task and it is cancelled here, or the worker sees the flag
		// before it publishes one.
		std::lock_guard<std::mutex> lock(downloadMutex);
		cancelled = true;
		if (download)
			download->Cancel();
	}
	// Cancelled, the worker only tidies its temporary file: the join does not wait out a
	// slow or silent server.
	if (downloadThread && downloadThread->joinable())
		downloadThread->join();
	// Reset only after the join. Earlier, the old worker could miss the flag and carry on; left
	// set, it would make the next worker give up at once.
	cancelled = false;
}

void ShareTipWidget::BuildLayout()
{
	auto *mainContent = new QWidget(this);
	mainContent->setObjectName("mainContent");
	mainContent->setFixedSize(316, 174);
	mainContent->setAttribute(Qt::WA_TranslucentBackground, false);
	mainContent->setAttribute(Qt::WA_StyledBackground, true);

	auto *topArea = new QWidget(mainContent);
	topArea->setObjectName("topArea");
	auto *infoLabel = new QLabel(QTStr("ShareTipWidget.InfoLabel"), topArea);
	infoLabel->setObjectName("infoLabel");
	infoLabel->setWordWrap(true);
	qrcodeLabel = new QLabel(topArea);
	qrcodeLabel->setObjectName("qrcodeLabel");
	qrcodeLabel->setFixedSize(100, 100);
	qrcodeLabel->setScaledContents(true);
	// Matters for the failure text, which has to fit the same 100 pixels as the picture.
	qrcodeLabel->setWordWrap(true);
	qrcodeLabel->setAlignment(Qt::AlignCenter);
	auto *topAreaLayout = new QHBoxLayout(topArea);
	topAreaLayout->setObjectName("topAreaLayout");
	// Of the 316 pixels, 24 and 14 go to the margins and 100 to the QR label, which leaves 178 for
	// the wrapped text.
	topAreaLayout->setContentsMargins(24, 0, 14, 0);
	topAreaLayout->setSpacing(0);
	topAreaLayout->addWidget(infoLabel, 1);
	topAreaLayout->addWidget(qrcodeLabel);

	auto *linkArea = new QWidget(mainContent);
	linkArea->setObjectName("linkArea");
	auto *shareLinkStr = new QLabel(QTStr("ShareTipWidget.ShareLinkStr"), linkArea);
	shareLinkStr->setObjectName("shareLinkStr");
	shareLinkStr->setContentsMargins(0, 0, 8, 0);
	shareLinkStr->setFixedHeight(32);
	shareLinkLineEdit = new QLineEdit(linkArea);
	shareLinkLineEdit->setObjectName("shareLinkLineEdit");
	shareLinkLineEdit->setReadOnly(true);
	shareLinkLineEdit->setFixedHeight(32);
	auto *copyShareLinkBtn = new QPushButton(QTStr("ShareTipWidget.CopyShareLink"), linkArea);
	copyShareLinkBtn->setObjectName("copyShareLinkBtn");
	copyShareLinkBtn->setMinimumWidth(64);
	copyShareLinkBtn->setFixedHeight(32);
	copyShareLinkBtn->setCursor(Qt::PointingHandCursor);
	connect(copyShareLinkBtn, &QPushButton::clicked, this, &ShareTipWidget::SlotCopyPreviewUrl);
	copyButton = copyShareLinkBtn;
	copiedTimer = new QTimer(this);
	copiedTimer->setSingleShot(true);
	copiedTimer->setInterval(copiedShownMs);
	// Undoes the button changes of SlotCopyPreviewUrl. The property and the repolish go together,
	// so that a style sheet rule on "copied" is applied anew.
	connect(copiedTimer, &QTimer::timeout, this, [this] {
		copyButton->setText(QTStr("ShareTipWidget.CopyShareLink"));
		copyButton->setProperty("copied", false);
		RepolishWidget(copyButton);
	});
	auto *linkAreaLayout = new QHBoxLayout(linkArea);
	linkAreaLayout->setObjectName("linkAreaLayout");
	linkAreaLayout->setContentsMargins(24, 0, 24, 24);
	linkAreaLayout->setSpacing(0);
	linkAreaLayout->addWidget(shareLinkStr);
	linkAreaLayout->addWidget(shareLinkLineEdit);
	linkAreaLayout->addWidget(copyShareLinkBtn);

	auto *mainContentLayout = new QVBoxLayout(mainContent);
	mainContentLayout->setObjectName("mainContentLayout");
	mainContentLayout->setContentsMargins(0, 0, 0, 0);
	mainContentLayout->setSpacing(0);
	// The top takes the height the link row leaves: the row needs 32 plus its bottom margin of 24,
	// so 118 of 174 remain for the 100 pixel picture.
	mainContentLayout->addWidget(topArea, 1);
	mainContentLayout->addWidget(linkArea, 0);

	auto *mainLayout = new QHBoxLayout(this);
	mainLayout->setObjectName("mainLayout");
	mainLayout->setContentsMargins(1, 1, 1, 1);
	mainLayout->setSpacing(0);
	mainLayout->addWidget(mainContent);
}

void ShareTipWidget::SetShareLink(const QString &link)
{
	shareLink = link;
	shareLinkLineEdit->setText(link);
	// A link longer than the field then shows its beginning instead of its end.
	shareLinkLineEdit->setCursorPosition(0);
	shareLinkLineEdit->setToolTip(PlainToolTip(link));
	if (NeedsEscaping(link))
		blog(LOG_WARNING,
		     "%sthe share link has characters a browser escapes; it is shown and copied as "
		     "given",
		     logTag);
}

void ShareTipWidget::SlotCopyPreviewUrl()
{
	QGuiApplication::clipboard()->setText(shareLink);
	// The host sees that it worked: the button says so for a moment.
	copyButton->setText(QTStr("ShareTipWidget.Copied"));
	copyButton->setProperty("copied", true);
	RepolishWidget(copyButton);
	// Starting a running timer restarts it: a second click after 1500 ms keeps the text until 3500
	// ms after the first.
	copiedTimer->start();
}

std::string ShareTipWidget::QrCodeFileName(const std::string &url)
{
	if (url.empty())
		return std::string();
	const QUrl address(QString::fromStdString(url), QUrl::TolerantMode);
	const QString path =
	    address.isValid() ? address.path(QUrl::FullyDecoded) : QString::fromStdString(url);
	// Without a slash lastIndexOf gives -1 and the whole text is taken; after a final slash the
	// segment is empty. The cut counts bytes and may split a character, which does no harm because
	// its bytes become underscores next.
	std::string segment =
	    path.mid(path.lastIndexOf('/') + 1).toStdString().substr(0, maxFileNameLength);
	std::replace_if(
	    segment.begin(), segment.end(), [](char c) { return !IsSafeFileCharacter(c); }, '_');
	// The whole address decides which picture it is; the segment only keeps the name
	// readable. Starting with the digest, the name is never hidden, "." or "..".
	const QByteArray digest =
	    QCryptographicHash::hash(QByteArray::fromStdString(url), QCryptographicHash::Sha256)
		.toHex()
		.left(16);
	// At most 16 + 1 + 128 = 145 characters; an empty segment leaves the bare digest.
	return digest.toStdString() + (segment.empty() ? "" : "-" + segment);
}

void ShareTipWidget::SetQrCodeUrl(const QString &url)
{
	// A fetch of this address that still runs is left alone too, since qrFailed stays false until
	// its outcome arrives. An empty address goes on, so that LoadQrCode shows the failure.
	if (url == qrUrl && !url.isEmpty() && !qrFailed)
		return;
	qrUrl = url;
	LoadQrCode();
}

void ShareTipWidget::LoadQrCode()
{
	// Must come first: it joins the old thread, and replacing a joinable std::thread further down
	// would end the process.
	CancelDownload();
	// A fetch called off now may have sent its outcome already: it is not shown.
	++fetchGeneration;
	qrFailed = false;
	const QUrl address(qrUrl, QUrl::TolerantMode);
	const std::string name = QrCodeFileName(qrUrl.toStdString());
	const QString scheme = address.scheme();
	if (!address.isValid() || name.empty() || address.host().isEmpty() ||
	    (scheme != QLatin1String("https") && scheme != QLatin1String("http"))) {
		blog(LOG_WARNING, "%sthe QR code address names no picture: %s", logTag,
		     qrUrl.toUtf8().constData());
		ShowQrCodeFailure(QStringLiteral("no picture in the address"));
		return;
	}

	char dir[512];
	if (GetConfigPath(dir, sizeof(dir), "korvolive-studio/share_qrcode") <= 0 ||
	    os_mkdirs(dir) == MKDIR_ERROR) {
		blog(LOG_WARNING, "%sFailed to create directory %s (%s)", logTag, dir,
		     GetLastErrorText().c_str());
		// Unlike a bad address, this may succeed later, so the next show tries again.
		qrFailed = true;
		ShowQrCodeFailure(QStringLiteral("no cache folder"));
		return;
	}
	const std::string path = std::string(dir) + "/" + name;
	if (os_file_exists(path.c_str())) {
		if (IsQrPicture(path)) {
			ShowQrCode(QString::fromStdString(path));
			return;
		}
		// Damaged, or put there by someone else: fetched again.
		blog(LOG_WARNING, "%sthe cached QR code is no picture, fetched again: %s", logTag,
		     path.c_str());
		os_unlink(path.c_str());
	}
	// Spaces and the like percent-encoded, as the request needs them.
	const std::string encoded = address.toEncoded().toStdString();
	// The thread gets its own copies of the strings and the generation number, so it does not read
	// qrUrl or fetchGeneration while the GUI thread changes them.
	downloadThread = std::make_unique<std::thread>(&ShareTipWidget::DownloadWorker, this,
						       encoded, path, fetchGeneration);
}

// The picture is read off the window's thread at the size the label shows it; one larger
// than the largest picture is not read at all.
void ShareTipWidget::ShowQrCode(const QString &path)
{
	// At a ratio of 1.5 the 100 pixel label asks for 150 pixels, and the same ratio set on the
	// pixmap brings it back to 100 on screen.
	const qreal ratio = devicePixelRatioF();
	PictureLoader::Load(
	    path, qrcodeLabel->size() * ratio, this,
	    [this, path, ratio](const PictureLoader::Result &read) {
		    // Possible even after IsQrPicture, which looks at the header while the damage may lie
		    // in the data behind it.
		    if (read.image.isNull()) {
			    blog(LOG_WARNING, "%sthe QR code picture cannot be read: %s (%s)", logTag,
				 path.toUtf8().constData(), read.problem.toUtf8().constData());
			    // Not kept: the next show fetches it again.
			    os_unlink(path.toUtf8().constData());
			    qrFailed = true;
			    ShowQrCodeFailure(QStringLiteral("not a picture"));
			    return;
		    }
		    QPixmap picture = QPixmap::fromImage(read.image);
		    picture.setDevicePixelRatio(ratio);
		    qrcodeLabel->setToolTip(QString());
		    qrcodeLabel->setProperty("failed", false);
		    qrcodeLabel->setPixmap(picture);
	    },
	    Qt::KeepAspectRatio);
}

void ShareTipWidget::ShowQrCodeFailure(const QString &reason)
{
	qrcodeLabel->setPixmap(QPixmap());
	qrcodeLabel->setText(QTStr("ShareTipWidget.QrCodeFailed"));
	qrcodeLabel->setToolTip(PlainToolTip(reason));
	qrcodeLabel->setProperty("failed", true);
	// Qt does not re-evaluate style sheet rules when a property changes; removing and reapplying
	// the style does it.
	qrcodeLabel->style()->unpolish(qrcodeLabel);
	qrcodeLabel->style()->polish(qrcodeLabel);
}

// Worker thread: hands the outcome to the GUI thread.
void ShareTipWidget::DownloadWorker(std::string url, std::string path, int generation)
{
	std::string error;
	const bool ok = DownloadQrCode(url, path, error);
	// Whoever set the flag is waiting in the join and wants no outcome.
	if (cancelled)
		return;
	const QString shown = QString::fromStdString(path);
	const QString reason = QString::fromStdString(error);
	QMetaObject::invokeMethod(
	    this,
	    [this, ok, shown, reason, generation]() {
		    // Compared on the GUI thread: if fetch 3 has queued its outcome and a new address has
		    // raised the counter to 4, the outcome of 3 is dropped.
		    if (generation != fetchGeneration)
			    return;
		    if (ok) {
			    ShowQrCode(shown);
		    } else {
			    qrFailed = true;
			    ShowQrCodeFailure(reason);
		    }
	    },
	    Qt::QueuedConnection);
}

// Worker thread.
bool ShareTipWidget::DownloadQrCode(const std::string &url, const std::string &path,
				    std::string &error)
{
	// The final name appears only once the picture is complete and checked, so LoadQrCode does not
	// find a half-written file under it.
	const std::string temp = DownloadingPath(path);
	if (!RemoveStaleDownload(temp, logTag)) {
		error = "the last download's file stays";
		return false;
	}

	HttpTask task(url, HttpMethod::Download);
	task.SetDownloadFile(temp, nullptr, nullptr);
	task.timeoutSeconds = qrTimeoutSeconds;
	task.maxDownloadBytes = qrMaxBytes;
	{
		std::lock_guard<std::mutex> lock(downloadMutex);
		if (cancelled)
			return false;
		download = &task;
	}
	// Runs without the lock, or CancelDownload could not reach the task until the transfer was
	// over.
	bool ok = task.Perform(error);
	{
		// The task lives on this stack, so the pointer is cleared before the function returns and
		// CancelDownload cannot touch a dead object.
		std::lock_guard<std::mutex> lock(downloadMutex);
		download = nullptr;
	}
	// Only a picture is kept: a page or anything else is fetched again next time.
	if (ok && !IsQrPicture(temp)) {
		ok = false;
		error = "not a picture";
		os_unlink(temp.c_str());
	}
	if (!ok) {
		// A fetch that was called off is no failure worth a warning.
		if (!cancelled)
			blog(LOG_WARNING, "%sdownload failed: %s", logTag, error.c_str());
		KeepFailedDownload(temp, logTag);
		return false;
	}
	if (!MoveDownloadIntoPlace(temp, path, logTag)) {
		error = "the picture could not be stored";
		return false;
	}
	return true;
}

void ShareTipWidget::showEvent(QShowEvent *event)
{
	QWidget::showEvent(event);
	// The pop-up hides on losing activation, which it can only lose after having had it.
	activateWindow();
	// The picture that could not be had last time is tried again.
	if (qrFailed && !qrUrl.isEmpty())
		LoadQrCode();
}

void ShareTipWidget::changeEvent(QEvent *event)
{
	QWidget::changeEvent(event);
	// The event comes on gaining activation as well as on losing it; isActiveWindow tells the two
	// apart.
	if (event->type() == QEvent::ActivationChange && isVisible() && !isActiveWindow())
		hide();
}
