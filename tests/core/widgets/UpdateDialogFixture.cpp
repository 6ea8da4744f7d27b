/*
 * Prepares the surroundings the update dialog runs in, and lets tests create the dialog, reach its
 * buttons and read its state. SetUp points HTTP, HOME and the desktop's link handlers at the
 * test's own service, folder and recorder; TearDown puts HOME and the handlers back. Create has to
 * run before the page, progress and button lookups, which search the current dialog by object
 * name.
 */
#include "UpdateDialogFixture.h"
#include "BasicSoftwareUpdate.h"
#include "HttpTask.h"
#include "OBSApp.h"
#include "EventLoopWait.h"

#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>

#include <util/config-file.h>

void UpdateDialogFixture::SetUp()
{
	ASSERT_TRUE(service.IsAvailable()) << service.Problem().toStdString();
	service.Reset();
	HttpTask::SetCaBundlePath(service.CaPath());
	previousHome = qgetenv("HOME");
	qputenv("HOME", home.path().toUtf8());
	QDesktopServices::setUrlHandler("file", &opener, "Open");
	QDesktopServices::setUrlHandler("https", &opener, "Open");

	// Defaults are enough to announce a newer version: they apply only where no value is set, and
	// are not saved to the user's file.
	config_t *config = App()->GetGlobalConfig();
	config_set_default_string(config, "General", "LatestVersion", "4.4.0");
	config_set_default_string(config, "General", "Description", "A new whiteboard.");
}

void UpdateDialogFixture::TearDown()
{
	// The pointer turns null when a test has deleted the dialog itself, and deleting null does
	// nothing.
	delete dialog.data();
	if (!usualDownload.empty())
		config_set_default_string(App()->GetGlobalConfig(), "URL", "Download",
					  usualDownload.c_str());
	QDesktopServices::unsetUrlHandler("file");
	QDesktopServices::unsetUrlHandler("https");
	qputenv("HOME", previousHome);
}

void UpdateDialogFixture::SetPackage(const QJsonObject &settings) const
{
	service.Admin("POST", "/admin/update", settings);
}

void UpdateDialogFixture::OfferPlainPackage()
{
	const QString plain =
	    service.Admin("GET", "/admin/update").toObject()["plainPackageUrl"].toString();
	// A failure here returns before the download address is changed, so usualDownload stays empty
	// and TearDown leaves the address alone.
	ASSERT_TRUE(plain.startsWith("http://")) << plain.toStdString();
	config_t *config = App()->GetGlobalConfig();
	const char *usual = config_get_default_string(config, "URL", "Download");
	usualDownload = usual ? usual : "";
	config_set_default_string(config, "URL", "Download", plain.toUtf8().constData());
}

void UpdateDialogFixture::Create()
{
	dialog = new BasicSoftwareUpdate();
	// It deletes itself when it ends; the tests look at it afterwards.
	EXPECT_TRUE(dialog->testAttribute(Qt::WA_DeleteOnClose));
	dialog->setAttribute(Qt::WA_DeleteOnClose, false);
	// The dialog is the context object, so the connection ends with it. Create does not clear the
	// list: a second dialog's values follow the first one's.
	QObject::connect(dialog->findChild<QProgressBar *>("progressBar"),
			 &QProgressBar::valueChanged, dialog, [this](int value) { progress.push_back(value); });
	QObject::connect(dialog, &QDialog::finished, dialog, [this](int result) { finished = result; });
	dialog->show();
}

int UpdateDialogFixture::Page() const
{
	return dialog->findChild<QStackedWidget *>("stackedWidget")->currentIndex();
}

int UpdateDialogFixture::Progress() const
{
	return dialog->findChild<QProgressBar *>("progressBar")->value();
}

QPushButton *UpdateDialogFixture::Button(const char *name) const
{
	return dialog->findChild<QPushButton *>(name);
}

QPushButton *UpdateDialogFixture::Retry() const
{
	return dialog->findChild<QDialogButtonBox *>("buttonBox")->button(QDialogButtonBox::Ok);
}

QPushButton *UpdateDialogFixture::GiveUp() const
{
	return dialog->findChild<QDialogButtonBox *>("buttonBox")->button(QDialogButtonBox::Cancel);
}

QString UpdateDialogFixture::PackagePath() const
{
	return home.filePath("Downloads/KorvoLiveSetup64.exe");
}

int UpdateDialogFixture::PackageRequests() const
{
	// Only paths under /rc/ count as package downloads; other requests to the service are left
	// out.
	int count = 0;
	for (const QJsonValue &request : service.Requests())
		count += request.toObject()["path"].toString().startsWith("/rc/") ? 1 : 0;
	return count;
}

bool UpdateDialogFixture::WaitFor(const std::function<bool()> &condition, int timeoutMs)
{
	return ProcessEventsUntil(condition, timeoutMs);
}
