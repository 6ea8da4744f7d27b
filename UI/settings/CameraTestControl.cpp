/*
 * Shows either the camera widget or the picture widget below two radio buttons, by whether the
 * current scene holds a camera item. A switch to the camera only asks the engine to add the
 * source; the page changes when the hub reports the new item through OnAddSceneItem, so a camera
 * added elsewhere is shown too. A switch to the picture changes the page at once and then removes
 * the item. The picture item is looked up once, at construction, and its file is swapped with each
 * switch.
 */
#include "CameraTestControl.h"
#include "CameraDevicesWidget.h"
#include "CameraImageWidget.h"
#include "DeviceTestHelpers.h"
#include "EngineEventObserve.h"
#include "OBSApp.h"
#include "SourcePanelHost.h"
#include "WidgetHelpers.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

#include <enginekit/LiveCoreEngine.h>

#include <cstring>

namespace
{
const char *const kCameraName = "camera_device";
const char *const kImageName = "camera_image";
const char *const kDefaultPicture = "default_background.jpg";
const char *const kKeyedPicture = "default_chromakey_background.jpg";
} // namespace

CameraTestControl::CameraTestControl(SourcePanelHost *host, QWidget *parent)
    : QWidget(parent), host(host)
{
	auto *title = new QLabel(QTStr("Camera"), this);
	title->setObjectName("cameraLabel");
	title->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

	auto *fromLabel = new QLabel(QTStr("CameraFrom"), this);
	cameraButton = new QRadioButton(QTStr("Camera"), this);
	cameraButton->setObjectName("cameraButton");
	imageButton = new QRadioButton(QTStr("Image"), this);
	imageButton->setObjectName("imageButton");
	for (QRadioButton *button : {cameraButton, imageButton})
		button->setCursor(Qt::PointingHandCursor);
	auto *fromRow = new QHBoxLayout;
	fromRow->setSpacing(20);
	fromRow->setContentsMargins(0, 0, 0, 0);
	fromRow->addWidget(fromLabel);
	fromRow->addWidget(cameraButton);
	fromRow->addWidget(imageButton);
	fromRow->addStretch();

	contentLayout = new QVBoxLayout;
	contentLayout->setContentsMargins(0, 0, 0, 0);

	auto *layout = new QVBoxLayout(this);
	layout->setSpacing(20);
	layout->setContentsMargins(24, 24, 110, 24);
	layout->addWidget(title);
	layout->addLayout(fromRow);
	layout->addLayout(contentLayout, 1);

	// Looked up before ShowCamera, which hands it to the camera widget as the background item; it
	// may be null.
	imageItem = FindCurrentSceneItem(host, kImageName);
	OBSSceneItem cameraItem = FindCurrentSceneItem(host, kCameraName);
	if (cameraItem) {
		cameraButton->setChecked(true);
		ShowCamera(cameraItem);
	} else {
		imageButton->setChecked(true);
		ShowImage();
	}

	connect(cameraButton, &QRadioButton::clicked, this,
		&CameraTestControl::on_cameraButton_clicked);
	connect(imageButton, &QRadioButton::clicked, this,
		&CameraTestControl::on_imageButton_clicked);
	EngineEventObserve::SubscribeEvents(this, {"OnAddSceneItem"});

	switchTimer = new QTimer(this);
	switchTimer->setSingleShot(true);
	switchTimer->setInterval(2000);
	connect(switchTimer, &QTimer::timeout, this, [this] {
		cameraButton->setEnabled(true);
		imageButton->setEnabled(true);
	});
}

CameraTestControl::~CameraTestControl()
{
	// Instance may be null here, and then there is nothing left to unsubscribe from.
	if (EngineEventObserve *hub = EngineEventObserve::Instance())
		hub->Unsubscribe("OnAddSceneItem", this);
}

void CameraTestControl::ShowCamera(OBSSceneItem cameraItem)
{
	auto *widget = new CameraDevicesWidget(this, cameraItem);
	widget->SetBackgroundItem(imageItem);
	contentLayout->addWidget(widget);
}

void CameraTestControl::ShowImage()
{
	if (!imageItem)
		return;
	auto *widget = new CameraImageWidget(this, imageItem, DeviceDataFile(kDefaultPicture));
	widget->UpdateImage();
	contentLayout->addWidget(widget);
}

// Changes only the picture's "file" setting: obs_source_update merges, so the other settings stay.
// The source is borrowed from the item and is not released; without a picture item it is null and
// nothing happens.
void CameraTestControl::SetImageFile(const char *name)
{
	obs_source_t *image = obs_sceneitem_get_source(imageItem);
	if (!image)
		return;
	OBSDataAutoRelease settings = obs_data_create();
	obs_data_set_string(settings, "file", DeviceDataFile(name).toUtf8().constData());
	obs_source_update(image, settings);
}

void CameraTestControl::LockSwitch()
{
	cameraButton->setEnabled(false);
	imageButton->setEnabled(false);
	switchTimer->start();
}

void CameraTestControl::OnAddSceneItem(OBSSceneItem item)
{
	// Only a new camera item changes what the page shows; other sources leave it alone.
	const char *name = obs_source_get_name(obs_sceneitem_get_source(item));
	if (!name || strcmp(name, kCameraName) != 0)
		return;
	// The old widget goes first, since ShowCamera only appends to the layout. setChecked emits no
	// clicked signal, so on_cameraButton_clicked does not run again.
	RemoveLayoutWidgets(contentLayout);
	SetImageFile(kKeyedPicture);
	cameraButton->setChecked(true);
	ShowCamera(item);
}

void CameraTestControl::on_cameraButton_clicked()
{
	OBSScene scene = obs_scene_from_source(host ? host->GetCurrentSceneSource() : nullptr);
	if (!scene || FindCurrentSceneItem(host, kCameraName))
		return;
	LockSwitch();
	obs_source_t *camera = LiveCoreEngine::GetEngine()->AddSource(scene, "dshow_input",
								    kCameraName, nullptr, true);
	// AddSource hands back a reference that this method owns; the scene keeps its own, so
	// releasing this one does not remove the camera.
	obs_source_release(camera);
}

void CameraTestControl::on_imageButton_clicked()
{
	OBSSceneItem cameraItem = FindCurrentSceneItem(host, kCameraName);
	if (!cameraItem)
		return;
	LockSwitch();
	RemoveLayoutWidgets(contentLayout);
	SetImageFile(kDefaultPicture);
	ShowImage();
	// Removed last, after the widget built on it has left the layout; cameraItem holds a
	// reference, so the item stays valid throughout this call.
	obs_sceneitem_remove(cameraItem);
}
