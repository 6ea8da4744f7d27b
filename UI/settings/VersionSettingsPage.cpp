#include "VersionSettingsPage.h"
#include "ui_VersionSettingsPage.h"
#include "BasicMsgBox.h"
#include "BasicSoftwareUpdate.h"
#include "OBSApp.h"
#include "UpdateCheck.h"

#include <QPointer>

#include <media-io/video-io.h>
#include <obs.h>
#include <util/config-file.h>

VersionSettingsPage::VersionSettingsPage(QWidget *parent)
    : QWidget(parent), ui(new Ui::VersionSettingsPage)
{
	ui->setupUi(this);
	ui->versionLabel->setText(QTStr("CurrentVersion").replace("%1", ClientVersion));
}

VersionSettingsPage::~VersionSettingsPage()
{
	delete ui;
}

void VersionSettingsPage::on_checkUpdate_clicked()
{
	const char *latest = config_get_string(App()->GetGlobalConfig(), "General", "LatestVersion");
	if (!latest || !*latest)
		return;
	if (!BasicSoftwareUpdate::CheckVersion(latest, ClientVersion)) {
		BasicMsgBox::ShowInfo(this, QTStr("Basic.MsgBox.LatestVersion"), QString());
		return;
	}
	video_t *video = obs_get_video();
	if (video && video_output_active(video)) {
		BasicMsgBox::ShowInfo(this, QTStr("Basic.MsgBox.UpdateWarning"), QString());
		return;
	}
	// The start-up's offer: the new version and what it brings, then the package is
	// downloaded into the downloads folder and shown, never started.
	QPointer<BasicSoftwareUpdate> update = new BasicSoftwareUpdate(this);
	update->exec();
}
