/*
 * Keeps one properties object, probe, until the dialog is destroyed: the device list is read from
 * it and a newly chosen device is tried on it, so the dialog makes no camera source before OK. The
 * list is filled by a call queued in the constructor, and an entry pairs the device's name with
 * its id as bytes. OK reads both back, the name for the duplicate check and the new source, the id
 * for its settings.
 */
#include "CameraCaptureDialog.h"
#include "ThreadCalls.h"
#include "ui_CameraCaptureDialog.h"
#include "BasicMsgBox.h"
#include "HotkeyEventFilter.h"
#include "OBSApp.h"
#include "OBSEventFilter.h"
#include "WidgetHelpers.h"

#include <QPushButton>

#include "enginekit/EngineSourceIds.h"
#include "enginekit/LiveCoreEngine.h"

CameraCaptureDialog::CameraCaptureDialog(QWidget *parent, OBSScene cameraScene, bool flag)
    : QDialog(parent), scene(cameraScene), addFlag(flag), ui(new Ui::CameraCaptureDialog)
{
	setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
	setAttribute(Qt::WA_MacAlwaysShowToolWindow);
	ui->setupUi(this);
	ui->customTitle->SetTitle(this, QTStr("AddCamera"));
	AttachListViewToComboBox(ui->cameraList);

	for (QAbstractButton *button : ui->buttonBox->buttons()) {
		button->setMinimumSize(96, 32);
		button->setCursor(Qt::PointingHandCursor);
		button->setObjectName("normalButton");
	}
	QPushButton *ok = ui->buttonBox->button(QDialogButtonBox::Ok);
	QPushButton *cancel = ui->buttonBox->button(QDialogButtonBox::Cancel);
	ok->setText(QTStr("Basic.MsgBox.OK"));
	cancel->setText(QTStr("Basic.MsgBox.Cancel"));
	ok->setObjectName("Ok");
	// The object names changed above, and a style sheet that selects by name needs a new polish to
	// follow.
	RepolishWidget(ok);
	RepolishWidget(cancel);
	ui->buttonBox->layout()->setSpacing(16);
	ui->errorLabel->setVisible(true);

	OBSEventFilter *hotkeys = CreateHotkeyEventFilter();
	hotkeys->setParent(this);
	installEventFilter(hotkeys);

	// Filled from the event loop once exec() runs.
	CallLater(this, [this] { OnInitDevicesList(); });
}

CameraCaptureDialog::~CameraCaptureDialog()
{
	obs_properties_destroy(probe);
	delete ui;
}

void CameraCaptureDialog::OnInitDevicesList()
{
	if (!probe)
		probe = obs_get_source_properties(EngineSourceIds::Camera);
	obs_property_t *devices = obs_properties_get(probe, EngineSourceIds::CameraDeviceProperty);
	if (!devices)
		return;

	const size_t count = obs_property_list_item_count(devices);
	const bool strings = obs_property_list_format(devices) == OBS_COMBO_FORMAT_STRING;
	// A list whose values are not strings adds nothing, as it has no device id to store. The first
	// entry added becomes current, which already runs on_cameraList_currentIndexChanged.
	for (size_t i = 0; strings && i < count; ++i) {
		const char *name = obs_property_list_item_name(devices, i);
		if (!name || !*name)
			continue;
		ui->cameraList->addItem(QString::fromUtf8(name),
					QByteArray(obs_property_list_item_string(devices, i)));
	}
	// Entries without a name are no cameras a host could choose.
	if (ui->cameraList->count() > 0)
		return;
	hide();
	BasicMsgBox::ShowInfo(this, QTStr("CameraEmpty"), QString());
	reject();
}

void CameraCaptureDialog::on_cameraList_currentIndexChanged(int index)
{
	ui->errorLabel->clear();
	obs_property_t *devices = obs_properties_get(probe, EngineSourceIds::CameraDeviceProperty);
	if (!devices || index < 0)
		return;
	// A throwaway settings object carries just the device id to the property's modified callback,
	// so the choice can update probe without touching a source.
	OBSDataAutoRelease settings = obs_data_create();
	obs_data_set_string(settings, EngineSourceIds::CameraDeviceProperty,
			    ui->cameraList->itemData(index).toByteArray().constData());
	obs_property_modified(devices, settings);
}

void CameraCaptureDialog::on_buttonBox_clicked(QAbstractButton *button)
{
	if (ui->buttonBox->buttonRole(button) != QDialogButtonBox::AcceptRole) {
		close();
		return;
	}
	const int index = ui->cameraList->currentIndex();
	if (index < 0)
		return;
	const QByteArray deviceId = ui->cameraList->itemData(index).toByteArray();
	const QByteArray name = ui->cameraList->currentText().toUtf8();
	// Names are compared, not device ids: with two devices both listed as "USB Camera", the second
	// is refused once the first is in the scene. The dialog stays open, and the next change of
	// selection clears the message.
	if (obs_scene_find_source(scene, name.constData())) {
		ui->errorLabel->setText(QTStr("Basic.MsgBox.HasCamera"));
		ui->errorLabel->setVisible(true);
		return;
	}
	OBSDataAutoRelease settings = obs_data_create();
	obs_data_set_string(settings, EngineSourceIds::CameraDeviceProperty, deviceId.constData());
	// Only this slot's own reference is dropped at its end; the scene's item holds the source from
	// then on.
	OBSSourceAutoRelease camera = LiveCoreEngine::GetEngine()->AddSource(
	    scene, EngineSourceIds::Camera, name.constData(), settings, addFlag);
	accept();
}
