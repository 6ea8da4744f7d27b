/*
 * Asks the service for the latest version, offers a newer one and downloads its package with
 * progress, a retry and a way to give up. CheckForUpdate fills the global config through
 * QueryLatestVersion, and the dialog reads its texts and the address from there. The transfer runs
 * on an HTTP worker thread whose callbacks hand their values to the dialog through CallLater. The
 * dialog's address goes along as a bare pointer, so the task must be removed, and joined, before
 * the dialog is destroyed.
 */
#include "BasicSoftwareUpdate.h"
#include "ThreadCalls.h"
#include "ui_BasicSoftwareUpdate.h"
#include "BasicMsgBox.h"
#include "DataFiles.h"
#include "HotkeyEventFilter.h"
#include "HttpManager.h"
#include "HttpTask.h"
#include "OBSApp.h"
#include "OBSEventFilter.h"
#include "UpdateCheck.h"
#include "WidgetHelpers.h"

#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QPushButton>
#include <QUrl>

#include <util/config-file.h>

#include <algorithm>

namespace
{

// Positions in the form's stackedWidget; closeEvent also decides by the failure page.
const int offerPage = 0;
const int downloadPage = 1;
const int failurePage = 2;
const int32_t downloadTimeoutSeconds = 600;
// The failure message's width beside its icon on the 420-pixel dialog.
const int failureTextWidth = 270;

// The package is fetched only over verified HTTPS.
bool IsSecureAddress(const char *url)
{
	// A null address or one without a scheme fails as well as "http"; upper and lower case make no
	// difference.
	return url &&
	       QUrl(QString::fromUtf8(url)).scheme().compare("https", Qt::CaseInsensitive) == 0;
}

bool IsUpdateRequired()
{
	return config_get_bool(App()->GetGlobalConfig(), "General", "UpdateRequired");
}

// The package's place in the user's own downloads folder.
QString GetInstallerPath()
{
	// Worked out anew for the download, the path label and the finished package, which agree as
	// long as the config entry does not change.
	const QString folder = UserDownloadFolder();
	const char *package = config_get_default_string(App()->GetGlobalConfig(), "URL", "Package");
	return QString("%1/%2").arg(folder, QString::fromUtf8(package ? package : ""));
}

// HTTP worker thread.
void OnPackageProgress(double now, double total, void *dialog)
{
	auto *update = static_cast<BasicSoftwareUpdate *>(dialog);
	const qint64 done = qint64(now);
	const qint64 size = qint64(total);
	// Widgets must not be touched from this thread, so only copies of the two numbers travel to
	// the dialog.
	CallLater(update, [update, done, size] { update->OnDownloadProcess(done, size); });
}

// HTTP worker thread.
void OnPackageDownloaded(bool ok, std::string response, void *dialog)
{
	auto *update = static_cast<BasicSoftwareUpdate *>(dialog);
	// The dialog learns only success or failure; the response text goes to the log.
	CallLater(update, [update, ok] { update->OnDownloadComplete(ok); });
	if (!ok)
		blog(LOG_INFO, "[software-update]:download software package failed-%s",
		     response.c_str());
}

} // namespace

BasicSoftwareUpdate::BasicSoftwareUpdate(QWidget *parent)
    : QDialog(parent), ui(new Ui::BasicSoftwareUpdate)
{
	ui->setupUi(this);
	setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
	setAttribute(Qt::WA_DeleteOnClose);

	const QString title = QTStr("Basic.SoftUpdate.FindNewVesion");
	setWindowTitle(title);
	ui->customTitle->SetTitle(this, title);

	// The box's OK and Cancel serve as Retry and Give up on the failure page.
	QPushButton *retry = ui->buttonBox->button(QDialogButtonBox::Ok);
	retry->setText(QTStr("Basic.SoftUpdate.Retry"));
	retry->setMinimumSize(120, 34);
	retry->setObjectName("defaultButton");
	QPushButton *giveUp = ui->buttonBox->button(QDialogButtonBox::Cancel);
	giveUp->setText(QTStr("Basic.SoftUpdate.Giveup"));
	giveUp->setMinimumSize(120, 34);
	for (QPushButton *button : {retry, giveUp}) {
		button->setCursor(Qt::PointingHandCursor);
		RepolishWidget(button);
	}

	config_t *config = App()->GetGlobalConfig();
	const char *version = config_get_string(config, "General", "LatestVersion");
	const char *description = config_get_string(config, "General", "Description");
	// The service's words, as typed.
	if (description && *description)
		ui->versionText->setPlainText(QTStr("Basic.SoftUpdate.DesctiptionFormat")
						  .arg(QString::fromUtf8(version ? version : ""),
						       QString::fromUtf8(description)));
	else
		ui->versionText->setPlainText(QTStr("Basic.SoftUpdate.Tips"));
	ui->versionText->setAlignment(Qt::AlignLeft);
	ui->versionText->setReadOnly(true);

	ui->errorLabel->setWordWrap(true);
	ui->errorLabel->setMaximumWidth(failureTextWidth);

	ui->progressBar->setValue(0);
	ui->stackedWidget->setCurrentIndex(offerPage);
	// The filter shortens the path anew whenever the label changes its width.
	ui->pathLabel->installEventFilter(this);
	OBSEventFilter *hotkeys = CreateHotkeyEventFilter();
	hotkeys->setParent(this);
	installEventFilter(hotkeys);

	// Retry runs the same steps as the first click on the update button.
	connect(ui->buttonBox, &QDialogButtonBox::accepted, this,
		&BasicSoftwareUpdate::on_updateButton_clicked);
	// Giving up goes through closeEvent, which chooses between accepting and rejecting.
	connect(ui->buttonBox, &QDialogButtonBox::rejected, this, &QWidget::close);
}

BasicSoftwareUpdate::~BasicSoftwareUpdate()
{
	// Joins a download still running: its callbacks never reach a dialog that is gone.
	HttpManager::Instance()->RemoveTask(taskId, true);
	delete ui;
}

// Returns the check's own code when the service gave no usable answer, and 0 when there is no
// newer version or the dialog was rejected. It returns 1 when the dialog was accepted: the package
// has arrived, or the host gave up on an update that is required.
int BasicSoftwareUpdate::CheckForUpdate()
{
	config_t *config = App()->GetGlobalConfig();
	UpdateCheckCode code = QueryLatestVersion(config);
	if (code != UpdateCheckAnswered)
		return code;
	const char *latest = config_get_default_string(config, "General", "LatestVersion");
	if (!CheckVersion(latest ? latest : "", ClientVersion))
		return 0;

	// Not deleted here: with WA_DeleteOnClose set, exec deletes the dialog itself before it
	// returns.
	auto *dialog = new BasicSoftwareUpdate();
	return dialog->exec() == QDialog::Accepted ? 1 : 0;
}

bool BasicSoftwareUpdate::CheckVersion(std::string LatestVersion, std::string curVersion)
{
	return IsNewerVersion(LatestVersion, curVersion);
}

void BasicSoftwareUpdate::on_updateButton_clicked()
{
	// Makes closeEvent ask before it stops the transfer; OnDownloadComplete and ShowFailure clear
	// it again.
	downloading = true;
	ui->stackedWidget->setCurrentIndex(downloadPage);
	const QString title = QTStr("Basic.SoftUpdate.UpdateSoftware");
	ui->customTitle->SetTitle(this, title);
	setWindowTitle(title);
	ui->iconLabel->show();
	ui->iconLabel->clear();
	ui->iconLabel->setMinimumSize(140, 140);

	const char *url = config_get_string(App()->GetGlobalConfig(), "URL", "Download");
	// taskId has room for one task, so that of an earlier attempt goes before a new one is added.
	if (!HttpManager::Instance()->RemoveTask(taskId, false))
		return;
	if (!IsSecureAddress(url)) {
		// Nothing is fetched that the certificate check cannot vouch for.
		const QString scheme = QUrl(QString::fromUtf8(url ? url : "")).scheme();
		blog(LOG_WARNING,
		     "[software-update]:the package is offered over \"%s\", not https; "
		     "it is not downloaded",
		     scheme.left(16).toUtf8().constData());
		// No retry is offered, since the same address would be refused again.
		ShowFailure(QTStr("Basic.SoftUpdate.NotSecure"), false);
		return;
	}

	const QString path = GetInstallerPath();
	// The downloads folder of a fresh account may not exist yet.
	QDir().mkpath(QFileInfo(path).path());
	ShowPath();
	ui->progressLabel->setText("0%");

	// File, callbacks and time-out must be set before AddTask, after which a worker thread may
	// already be using the task.
	auto *task = new HttpTask(url ? url : "", HttpMethod::Download);
	task->SetDownloadFile(path.toUtf8().toStdString(), OnPackageProgress, this);
	task->timeoutSeconds = downloadTimeoutSeconds;
	taskId = HttpManager::Instance()->AddTask(task, OnPackageDownloaded, this);
}

void BasicSoftwareUpdate::on_updateLaterButton_clicked()
{
	// Ends as a rejection, so CheckForUpdate returns 0.
	close();
}

// Runs through CallLater, not on the worker thread. With 1500000 of 4000000 bytes the share is
// 37.5 and 37% is shown; the division is done in double because whole numbers would give 0 until
// the end.
void BasicSoftwareUpdate::OnDownloadProcess(qint64 done, qint64 total)
{
	int percent = 0;
	// A total of 0 means the size is not known: the label shows 0% and the bar stays where it was.
	if (total != 0) {
		percent = int(double(done) / double(total) * 100.0);
		ui->progressBar->setValue(percent);
	}
	ui->progressLabel->setText(QString("%1%").arg(percent));
}

void BasicSoftwareUpdate::OnDownloadComplete(bool ok)
{
	downloading = false;
	if (!ok) {
		ShowFailure(QTStr("Basic.SoftUpdate.UpdateFaild"), true);
		return;
	}
	// The package is shown, never started: the user installs it knowingly.
	const QString path = GetInstallerPath();
	blog(LOG_INFO, "[software-update]:the new version's package is in %s",
	     path.toUtf8().constData());
	// Opens the folder: path() drops the file name, so the package itself is not launched.
	QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).path()));
	accept();
}

// Clears the downloading flag, so that closing from the failure page asks no question.
void BasicSoftwareUpdate::ShowFailure(const QString &text, bool mayRetry)
{
	downloading = false;
	// Beside the icon, as wide as the text needs, wrapped beyond that.
	QLabel *label = ui->errorLabel;
	// A text 150 pixels wide gives a minimum of 152; one of 500 is held at 270 and wraps.
	label->setMinimumWidth(
	    std::min(label->fontMetrics().horizontalAdvance(text) + 2, failureTextWidth));
	label->setText(text);
	// Set both ways, because the button may have been hidden by an earlier failure.
	ui->buttonBox->button(QDialogButtonBox::Ok)->setVisible(mayRetry);
	ui->stackedWidget->setCurrentIndex(failurePage);
}

void BasicSoftwareUpdate::ShowPath()
{
	const QString path = GetInstallerPath();
	QLabel *label = ui->pathLabel;
	// The label shows as much of the path as fits its present width; the tooltip keeps the whole
	// of it.
	label->setText(label->fontMetrics().elidedText(path, Qt::ElideRight, label->width()));
	label->setToolTip(path);
}

bool BasicSoftwareUpdate::eventFilter(QObject *watched, QEvent *event)
{
	if (watched == ui->pathLabel) {
		if (event->type() == QEvent::Resize)
			ShowPath();
		else if (event->type() == QEvent::KeyPress &&
			 static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape)
			return true;
	}
	return QDialog::eventFilter(watched, event);
}

// Decides by the dialog's state what closing means. The failure page ends at once, a running
// download asks first, and otherwise the dialog is simply rejected.
void BasicSoftwareUpdate::closeEvent(QCloseEvent *event)
{
	if (ui->stackedWidget->currentIndex() == failurePage) {
		// Giving up after a failed download ends the start only where the service says
		// this client must not run any more; otherwise the host goes on to the sign-in.
		if (IsUpdateRequired())
			accept();
		else
			reject();
		event->accept();
		return;
	}
	if (downloading) {
		// OK in this question means stopping the update, so 1 goes on to close. Cancel, or closing
		// the question, gives 0 and keeps the download running.
		int cancel = BasicMsgBox::ShowConfirm(this, QTStr("Basic.SoftUpdate.Immediately"),
						      QTStr("Basic.SoftUpdate.CancelUpdate"),
						      QTStr("Basic.SoftUpdate.KeepUpdate"));
		if (!cancel) {
			event->ignore();
			return;
		}
		// Waits for the worker to finish with the task before the dialog goes on closing; the
		// cleared id keeps the destructor from naming that task again.
		HttpManager::Instance()->RemoveTask(taskId, true);
		taskId = 0;
		downloading = false;
	}
	QDialog::closeEvent(event);
}
