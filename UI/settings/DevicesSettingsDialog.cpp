/*
 * Builds the dialog's pages from the live scene and the output mode, and keeps the device list and
 * the page stack in step by filling both through AddPage.
 */
#include "DevicesSettingsDialog.h"
#include "ui_DevicesSettingsDialog.h"
#include "CameraTestControl.h"
#include "HotkeyEventFilter.h"
#include "InputAudioTestControl.h"
#include "LoginData.h"
#include "OBSApp.h"
#include "OBSEventFilter.h"
#include "OutputAudioTestControl.h"
#include "PlaybackDevsTestControl.h"
#include "RoomClient.h"

#include <QListWidget>

#include <enginekit/LiveCoreEngine.h>

DevicesSettingsDialog::DevicesSettingsDialog(SourcePanelHost *host, QWidget *parent)
    : QDialog(parent), ui(new Ui::DevicesSettingsDialog)
{
	ui->setupUi(this);
	setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
	setAttribute(Qt::WA_DeleteOnClose);
	ui->customTitle->SetTitle(this, QTStr("DevicesSettingsTitle"));

	const int scene = RoomClient::LiveScene();
	// Outside this range of scenes no page is added, and setCurrentRow(0) below finds no row to
	// select.
	if (scene >= LiveSceneAlone && scene <= LiveScenePpt) {
		if (scene == LiveScenePpt)
			AddPage("Camera", new CameraTestControl(host, ui->stackedWidget));
		AddPage("Micphone", new InputAudioTestControl(host, ui->stackedWidget));
		if (LiveCoreEngine::GetEngine()->GetOutputMode() == OutputModeRTC)
			AddPage("Desktop", new PlaybackDevsTestControl(ui->stackedWidget));
		else
			AddPage("Desktop", new OutputAudioTestControl(host, ui->stackedWidget));
	}

	connect(ui->devicesList, &QListWidget::currentRowChanged, ui->stackedWidget,
		&QStackedWidget::setCurrentIndex);
	// Comes after the connection, so that this selection also brings up the first page.
	ui->devicesList->setCurrentRow(0);

	OBSEventFilter *hotkeys = CreateHotkeyEventFilter();
	// The parent makes the filter end with the dialog.
	hotkeys->setParent(this);
	installEventFilter(hotkeys);
	setMinimumWidth(560);
}

DevicesSettingsDialog::~DevicesSettingsDialog()
{
	delete ui;
}

// List rows and stack indexes match as long as both start empty and grow together here: with
// LiveScenePpt the camera is 0, the microphone 1 and the speaker 2; in the other scenes the
// microphone is 0 and the speaker 1.
void DevicesSettingsDialog::AddPage(const char *textKey, QWidget *page)
{
	page->setObjectName(QString("%1Page").arg(textKey));
	ui->devicesList->addItem(QTStr(textKey));
	ui->stackedWidget->addWidget(page);
}

void DevicesSettingsDialog::on_stackedWidget_currentChanged(int index)
{
	(void)index;
}
