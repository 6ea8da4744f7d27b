#pragma once

#include <QDialog>

#include <cstdint>
#include <string>

namespace Ui
{
class BasicSoftwareUpdate;
}

// The offer of a newer client: page 0 shows the new version and its description, page 1
// downloads the package into the downloads folder with a progress bar, page 2 reports a
// failed download with Retry and Give up. The package is fetched only over HTTPS and never
// started: once downloaded its folder is shown and the dialog ends accepted. Giving up
// ends it accepted only when the service marked the update as required.
class BasicSoftwareUpdate : public QDialog
{
	Q_OBJECT

public:
	explicit BasicSoftwareUpdate(QWidget *parent = nullptr);
	~BasicSoftwareUpdate() override;

public slots:
	// Progress and end of the download, queued from its worker thread.
	void OnDownloadProcess(qint64 done, qint64 total);
	void OnDownloadComplete(bool ok);

public:
	// Asks the update service and offers a newer version. 0: nothing newer, or not now
	// (also given up after a failed download of an optional update); 1: the dialog ended
	// accepted (package downloaded, or a required update given up), so the start ends;
	// 2: the answer is unusable; 3: the request failed.
	Q_INVOKABLE static int CheckForUpdate();
	// True when LatestVersion is newer than curVersion.
	Q_INVOKABLE static bool CheckVersion(std::string LatestVersion, std::string curVersion);

private slots:
	void on_updateButton_clicked();
	void on_updateLaterButton_clicked();

protected:
	bool eventFilter(QObject *watched, QEvent *event) override;
	void closeEvent(QCloseEvent *event) override;

private:
	void ShowPath();
	// Page 2 with its message; Retry only where trying again may help.
	void ShowFailure(const QString &text, bool mayRetry);

	Ui::BasicSoftwareUpdate *ui;
	uint32_t taskId = 0;
	bool downloading = false;
};
