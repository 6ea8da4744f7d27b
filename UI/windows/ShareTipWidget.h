#pragma once

#include <QString>
#include <QWidget>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

class HttpTask;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

// The pop-up under the title bar's share button: how viewers reach the broadcast, the
// watch page's QR code and the share link with a copy button, which says "Copied" for a
// moment once it has copied the link. It hides as soon as it stops being the active
// window. The QR picture is cached under the user's configuration folder
// ("korvolive-studio/share_qrcode", one file per address: the same file name under another
// address or query is another picture); a missing one is fetched on a worker thread of the
// pop-up's own, through a temporary name. Only a picture of at most qrMaxBytes is kept. A
// fetch that fails shows why in place of the picture and is tried again when the pop-up
// shows next. GUI thread, but for the worker's functions.
class ShareTipWidget : public QWidget
{
	Q_OBJECT

public:
	explicit ShareTipWidget(QWidget *parent);
	// Cancels a fetch in progress (the worker then ends at once) before the pop-up goes.
	~ShareTipWidget() override;

	// Shown and copied exactly as given.
	void SetShareLink(const QString &link);
	// The picture from the cache, or fetched. Another address replaces the one before (a
	// fetch of that one is called off); the same address again changes nothing.
	void SetQrCodeUrl(const QString &url);

	// The cache file's name for a QR address: a digest of the whole address (query
	// included), then its last path segment with every character but letters, digits,
	// '.', '-' and '_' made '_', so the file stays inside the cache folder. Empty for an
	// empty address.
	static std::string QrCodeFileName(const std::string &url);
	// A fetch has started in this pop-up's life (finished or not).
	bool HasDownloadThread() const { return downloadThread != nullptr; }
	// A fetch so slow that it is given up, in seconds.
	static constexpr int qrTimeoutSeconds = 15;
	// A reply larger than this is no QR picture: the fetch fails and keeps nothing.
	static constexpr int64_t qrMaxBytes = 2 * 1024 * 1024;
	// How long the copy button says the link was copied.
	static constexpr int copiedShownMs = 2000;

public slots:
	void SlotCopyPreviewUrl();

protected:
	void showEvent(QShowEvent *event) override;
	void changeEvent(QEvent *event) override;

private:
	void BuildLayout();
	// The cached picture of qrUrl, or a fetch of it.
	void LoadQrCode();
	// Calls off the fetch in progress and waits for its worker, which then ends at once.
	void CancelDownload();
	// GUI thread: the picture at path, or the reason why there is none.
	void ShowQrCode(const QString &path);
	void ShowQrCodeFailure(const QString &reason);
	// Worker thread.
	void DownloadWorker(std::string url, std::string path, int generation);
	bool DownloadQrCode(const std::string &url, const std::string &path, std::string &error);

	QString shareLink;
	QString qrUrl;
	// The last picture of qrUrl could not be shown: the next show tries again.
	bool qrFailed = false;
	// Counts the fetches: the outcome of one called off meanwhile is not shown.
	int fetchGeneration = 0;
	QLabel *qrcodeLabel = nullptr;
	QLineEdit *shareLinkLineEdit = nullptr;
	QPushButton *copyButton = nullptr;
	QTimer *copiedTimer = nullptr;
	std::unique_ptr<std::thread> downloadThread;
	// The fetch in progress, for the destructor to cancel.
	std::mutex downloadMutex;
	HttpTask *download = nullptr;
	std::atomic<bool> cancelled{false};
};
