#pragma once

#include <QString>
#include <QWidget>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

class HttpTask;
class QLabel;
class QLineEdit;

// The pop-up under the title bar's share button: how viewers reach the broadcast, the
// watch page's QR code and the share link with a copy button. It hides as soon as it stops
// being the active window. The QR picture is cached under the user's configuration folder
// ("korvolive-studio/share_qrcode", one file per picture named after the address's last
// path segment); a missing one is fetched once, on a worker thread of the pop-up's own,
// through a temporary name. A fetch that fails shows why in place of the picture. GUI
// thread, but for the worker's functions.
class ShareTipWidget : public QWidget
{
	Q_OBJECT

public:
	explicit ShareTipWidget(QWidget *parent);
	// Cancels a fetch in progress (the worker then ends at once) before the pop-up goes.
	~ShareTipWidget() override;

	// Shown and copied exactly as given.
	void SetShareLink(const QString &link);
	// The picture from the cache, or fetched; one address that needs a fetch per pop-up.
	void SetQrCodeUrl(const QString &url);

	// The cache file's name for a QR address: its last path segment (query and fragment
	// cut off), every character but letters, digits, '.', '-' and '_' made '_', so the
	// file stays inside the cache folder. Empty when the address names no file.
	static std::string QrCodeFileName(const std::string &url);
	// A fetch has started in this pop-up's life (finished or not).
	bool HasDownloadThread() const { return downloadThread != nullptr; }
	// A fetch so slow that it is given up, in seconds.
	static constexpr int qrTimeoutSeconds = 15;

public slots:
	void SlotCopyPreviewUrl();

protected:
	void showEvent(QShowEvent *event) override;
	void changeEvent(QEvent *event) override;

private:
	void BuildLayout();
	// GUI thread: the picture at path, or the reason why there is none.
	void ShowQrCode(const QString &path);
	void ShowQrCodeFailure(const QString &reason);
	// Worker thread.
	void DownloadWorker(std::string url, std::string path);
	bool DownloadQrCode(const std::string &url, const std::string &path, std::string &error);

	QString shareLink;
	QLabel *qrcodeLabel = nullptr;
	QLineEdit *shareLinkLineEdit = nullptr;
	std::unique_ptr<std::thread> downloadThread;
	// The fetch in progress, for the destructor to cancel.
	std::mutex downloadMutex;
	HttpTask *download = nullptr;
	std::atomic<bool> cancelled{false};
};
