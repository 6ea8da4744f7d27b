/*
 * Builds the one-row camera bar and owns the two panels it opens. The device list sits in the bar,
 * but the properties dialog fills it and applies the choices made in it. The flip buttons bypass
 * both panels and change the scene item directly.
 */
#include "CameraProperties.h"
#include "CameraFacebeautyDialog.h"
#include "CameraItemFlip.h"
#include "CameraPropertiesDialog.h"
#include "OBSApp.h"
#include "RoomClient.h"
#include "WidgetHelpers.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace
{

// The object name is more than a style hook: the flip buttons' click slots are found by it.
QPushButton *MakeBarButton(QWidget *parent, const char *name)
{
	auto *button = new QPushButton(parent);
	button->setObjectName(name);
	button->setFixedSize(28, 28);
	button->setCursor(Qt::PointingHandCursor);
	return button;
}

} // namespace

CameraProperties::CameraProperties(QWidget *parent, OBSSceneItem cameraItem)
    : QWidget(parent), item(cameraItem)
{
	controlFrame = new QFrame(this);
	controlFrame->setObjectName("controlFrame");
	auto *label = new QLabel(QTStr("Camera"), controlFrame);
	label->setObjectName("cameraLabel");
	cameraList = CreateListViewComboBox(controlFrame, "cameraList");
	cameraList->setMinimumSize(200, 32);
	hfilpButton = MakeBarButton(controlFrame, "hfilpButton");
	vfilpButton = MakeBarButton(controlFrame, "vfilpButton");
	advanceBtn = MakeBarButton(controlFrame, "advanceBtn");
	facebeautyButton = MakeBarButton(controlFrame, "facebeautyButton");
	// Decided once, when the bar is built. The face-beauty panel is created even when its button
	// stays hidden.
	facebeautyButton->setVisible(RoomClient::Login().beautyEnabled);

	auto *row = new QHBoxLayout(controlFrame);
	row->setContentsMargins(0, 0, 0, 0);
	row->setSpacing(8);
	row->addStretch();
	row->addWidget(label);
	row->addWidget(cameraList);
	row->addWidget(hfilpButton);
	row->addWidget(vfilpButton);
	row->addWidget(advanceBtn);
	row->addWidget(facebeautyButton);
	row->addStretch();

	// The list has to exist by now, because the dialog's constructor already fills it.
	propertiesDialog = new CameraPropertiesDialog(this, cameraList, item);
	propertiesDialog->hide();
	facebeautyDialog = new CameraFacebeautyDialog(this, item);
	facebeautyDialog->hide();
	connect(advanceBtn, &QPushButton::clicked, propertiesDialog.data(), &QWidget::show);
	connect(facebeautyButton, &QPushButton::clicked, facebeautyDialog.data(), &QWidget::show);

	auto *layout = new QHBoxLayout(this);
	layout->setContentsMargins(0, 0, 0, 0);
	layout->addWidget(controlFrame);
	// Connects on_hfilpButton_clicked and on_vfilpButton_clicked; the other two buttons have no
	// such slots and are connected above.
	QMetaObject::connectSlotsByName(this);
}

CameraProperties::~CameraProperties()
{
	// Deleted before the child widgets go, so the properties dialog does not outlive the device
	// list it was given. A panel already destroyed has left its QPointer null, and deleting null
	// does nothing.
	delete propertiesDialog;
	delete facebeautyDialog;
}

CameraPropertiesDialog *CameraProperties::PropertiesDialog() const
{
	return propertiesDialog;
}

CameraFacebeautyDialog *CameraProperties::FacebeautyDialog() const
{
	return facebeautyDialog;
}

void CameraProperties::on_hfilpButton_clicked()
{
	FlipCameraItem(item, true);
}

void CameraProperties::on_vfilpButton_clicked()
{
	FlipCameraItem(item, false);
}
