/*
 * Shows one camera item's page: the device list, a live picture and the buttons that flip the item
 * or open its dialogs. The GUI thread builds the page and handles the clicks, while the picture is
 * drawn by a callback that the display runs on the graphics thread with the page as its data. Both
 * sides use the source taken from the item in the constructor, so the destructor has to take the
 * callback off before the page's members go. The two dialogs are made hidden with the page and
 * only shown later.
 */
#include "CameraDevicesWidget.h"
#include "CameraFacebeautyDialog.h"
#include "CameraItemFlip.h"
#include "CameraPropertiesDialog.h"
#include "ChromakeyProperties.h"
#include "OBSApp.h"
#include "OBSQTDisplay.h"
#include "SourceDrawing.h"
#include "RoomClient.h"
#include "ToolTipWidget.h"
#include "WidgetHelpers.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include <graphics/graphics.h>

namespace
{

QPushButton *MakeToolButton(QWidget *parent, const char *name, const char *tipKey)
{
	auto *button = new QPushButton(parent);
	button->setObjectName(name);
	button->setFixedSize(24, 24);
	button->setCursor(Qt::PointingHandCursor);
	button->setToolTip(QTStr(tipKey));
	return button;
}

} // namespace

CameraDevicesWidget::CameraDevicesWidget(QWidget *parent, OBSSceneItem cameraItem)
    : QWidget(parent), item(cameraItem), source(obs_sceneitem_get_source(cameraItem))
{
	camCombo = new QComboBox(this);
	camCombo->setObjectName("camCombo");
	MakeListViewComboBox(camCombo);
	camCombo->setMinimumHeight(32);
	camCombo->installEventFilter(this);

	preview = new OBSQTDisplay(this);
	preview->setObjectName("preview");
	// Close to 16:9, since 298 * 9 / 16 is 167.6; the page's fixed width in BuildLayout is the
	// same 298.
	preview->setFixedSize(298, 168);

	hfilpButton = MakeToolButton(this, "hfilpButton", "HorizontalFlip");
	vfilpButton = MakeToolButton(this, "vfilpButton", "VerticalFlip");
	advanceBtn = MakeToolButton(this, "advanceBtn", "CameraParamSetting");
	facebeautyButton = MakeToolButton(this, "facebeautyButton", "FaceBeauty");
	facebeautyButton->setVisible(RoomClient::Login().beautyEnabled);

	facebeautyDialog = new CameraFacebeautyDialog(this, item);
	facebeautyDialog->hide();
	connect(facebeautyButton, &QPushButton::clicked, facebeautyDialog.data(), &QWidget::show);

	camErrorBtn = new QPushButton(QTStr("CameraDevicesError"), this);
	camErrorBtn->setObjectName("camErrorBtn");
	camErrorBtn->setCursor(Qt::PointingHandCursor);

	BuildLayout();
	// Counts the page as a viewer, so the camera is treated as showing even when no output or
	// other display draws it. The destructor's obs_source_dec_showing is the other half of the
	// pair.
	obs_source_inc_showing(source);
	connect(preview, &OBSQTDisplay::DisplayCreated, this,
		&CameraDevicesWidget::OnDisplayCreated, Qt::DirectConnection);

	propertiesDialog = new CameraPropertiesDialog(this, camCombo, item);
	propertiesDialog->hide();
	// Connects the on_<name>_clicked slots by object name, so it has to follow the making of the
	// buttons. The names' spelling, "hfilpButton" for one, must match the slots exactly: a
	// mismatch still compiles, but the click does nothing. facebeautyButton has no such slot and
	// is connected by hand above.
	QMetaObject::connectSlotsByName(this);
}

CameraDevicesWidget::~CameraDevicesWidget()
{
	// The dialogs go first, while the combo box and the item they were given still exist. Left to
	// the QWidget destructor, they would be deleted only after this class's own members.
	delete propertiesDialog;
	delete facebeautyDialog;
	// Removing the callback waits for a draw under way, so the source outlives every draw.
	if (obs_display_t *display = preview->GetDisplay())
		obs_display_remove_draw_callback(display, DrawCallback, this);
	obs_source_dec_showing(source);
}

void CameraDevicesWidget::BuildLayout()
{
	auto *buttons = new QHBoxLayout();
	buttons->setSpacing(2);
	buttons->setContentsMargins(0, 0, 0, 0);
	buttons->addWidget(hfilpButton);
	buttons->addWidget(vfilpButton);
	buttons->addWidget(advanceBtn);
	buttons->addWidget(facebeautyButton);
	buttons->addStretch();
	buttons->addWidget(camErrorBtn);

	auto *picture = new QVBoxLayout();
	picture->setSpacing(8);
	picture->setContentsMargins(0, 0, 0, 0);
	picture->addWidget(preview);
	picture->addLayout(buttons);

	auto *layout = new QVBoxLayout(this);
	layout->setSpacing(20);
	layout->setContentsMargins(0, 0, 0, 0);
	layout->addWidget(camCombo);
	layout->addLayout(picture);
	layout->addStretch();
	setFixedWidth(298);
}

void CameraDevicesWidget::OnDisplayCreated(OBSQTDisplay *display)
{
	// Each display the widget gets is a new one: the callback goes onto it.
	if (obs_display_t *handle = display->GetDisplay())
		obs_display_add_draw_callback(handle, DrawCallback, this);
}

// Graphics thread: it reads the source and draws, and must not touch widgets. cx and cy are the
// display's size in pixels.
void CameraDevicesWidget::DrawCallback(void *data, uint32_t cx, uint32_t cy)
{
	auto *page = static_cast<CameraDevicesWidget *>(data);
	obs_source_t *source = page->source;
	if (!source)
		return;
	const uint32_t width = obs_source_get_width(source);
	const uint32_t height = obs_source_get_height(source);
	// A camera without its first frame has no size: nothing to fit yet.
	if (width == 0 || height == 0)
		return;
	DrawSourceFitted(source, int32_t(width), int32_t(height), cx, cy);
}

void CameraDevicesWidget::SetBackgroundItem(OBSSceneItem imageItem)
{
	if (RoomClient::LiveScene() != LiveScenePpt || !imageItem)
		return;
	// The chroma panel may not exist; the item is then dropped, not kept for a panel made later.
	if (propertiesDialog && propertiesDialog->ChromaPanel())
		propertiesDialog->ChromaPanel()->SetBackgroundItem(imageItem);
}

bool CameraDevicesWidget::eventFilter(QObject *object, QEvent *event)
{
	// Scrolling over the list never changes the camera.
	return object == camCombo && event->type() == QEvent::Wheel;
}

void CameraDevicesWidget::on_advanceBtn_clicked()
{
	if (propertiesDialog)
		propertiesDialog->show();
}

CameraPropertiesDialog *CameraDevicesWidget::PropertiesDialog() const
{
	return propertiesDialog;
}

CameraFacebeautyDialog *CameraDevicesWidget::FacebeautyDialog() const
{
	return facebeautyDialog;
}

void CameraDevicesWidget::on_hfilpButton_clicked()
{
	// The flag picks the axis: true flips horizontally, false vertically.
	FlipCameraItem(item, true);
}

void CameraDevicesWidget::on_vfilpButton_clicked()
{
	FlipCameraItem(item, false);
}

void CameraDevicesWidget::on_camErrorBtn_clicked()
{
	auto *tip = new ToolTipWidget(1, this);
	tip->SetAutoHide(false);
	tip->SetText(QTStr("CameraTips"));
	// Lines up the tip's right edge with the button's, just below it: with the button at x 200 and
	// 80 wide, a tip 150 wide starts at 200 + 80 - 150 = 130 and ends at 280. The text is set
	// before width() is read, so a width that depends on it is already counted.
	const QPoint corner = camErrorBtn->mapToGlobal(QPoint(0, 0));
	tip->ShowAt(QPoint(corner.x() + camErrorBtn->width() - tip->width(),
			   corner.y() + camErrorBtn->height()));
}
