/*
 * Runs the floating panel that stacks a title strip, an optional camera display, the stage tiles
 * and a bottom strip with two buttons. The panel's height is fixed and worked out again when the
 * camera, the tiles or the folding change. A non-null cameraView means there is a camera: it adds
 * a row and decides what the switch button does. While the hide button is checked, camera and tile
 * changes leave the panel's size and visibility alone. The camera source is also read by a draw
 * callback, so attaching and dropping it follow a strict order.
 */
#include "MonitorViewContain.h"

#include "HotkeyEventFilter.h"
#include "OBSApp.h"
#include "OBSEventFilter.h"
#include "OBSQTDisplay.h"
#include "SourceDrawing.h"
#include "StatusButton.h"
#include "ToolButton.h"
#include "VViewContainWidget.h"
#include "WindowHelper.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QStyleOption>
#include <QTimer>
#include <QVBoxLayout>

#include <obs.h>

#include <algorithm>

namespace
{

// The order is normal, active, disabled, as SetButtonLook reads it by position.
const char *const switchIcons[] = {
    ":res/images/common/icon_switch_view_normal.svg",
    ":res/images/common/icon_switch_view_active.svg",
    ":res/images/common/icon_switch_view_disabled.svg",
};
const char *const nextBatchIcons[] = {
    ":res/images/common/icon_update_normal.svg",
    ":res/images/common/icon_update_active.svg",
    ":res/images/common/icon_update_disabled.svg",
};

// A strip of the panel: one widget on the left, one button on the right.
void LayOutStrip(QFrame *frame, QWidget *left, QWidget *right, int leftMargin)
{
	auto *layout = new QHBoxLayout(frame);
	layout->setContentsMargins(leftMargin, 0, 0, 0);
	layout->setSpacing(0);
	layout->addWidget(left);
	layout->addStretch();
	layout->addWidget(right, 0, Qt::AlignRight);
}

// Taking the array by reference to exactly three entries makes a table of another length fail to
// compile.
void SetButtonLook(ToolButton *button, const char *textKey, const char *const (&icons)[3])
{
	button->setText(QTStr(textKey));
	button->SetIcons(icons[0], icons[1]);
	button->SetDisabledIcon(icons[2]);
}

} // namespace

// The strips are built first because the connections need their buttons, and the tile strip must
// exist before its tile height is read for the sizes. OnVideoViewChange comes last, since it reads
// all of these and may show the panel.
MonitorViewContain::MonitorViewContain(QWidget *parent) : QDialog(parent)
{
	setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);

	titleFrame = BuildTitleStrip();

	viewsLayout = new QVBoxLayout;
	viewsLayout->setContentsMargins(0, 0, 0, 0);
	viewsLayout->setSpacing(0);
	tileStrip = new VViewContainWidget(viewsLayout, nullptr, this);
	tileStrip->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
	tileStrip->setFixedHeight(tileStrip->GetTileHeight());

	bottomFrame = BuildBottomStrip();

	auto *layout = new QVBoxLayout(this);
	layout->setSpacing(0);
	layout->setContentsMargins(1, 0, 1, 0);
	layout->addWidget(titleFrame, 0, Qt::AlignTop);
	layout->addLayout(viewsLayout);
	layout->setAlignment(viewsLayout, Qt::AlignTop);
	layout->addWidget(tileStrip, 0, Qt::AlignTop);
	layout->addWidget(bottomFrame, 0, Qt::AlignBottom);

	windowHelper = new WindowHelper(titleFrame);
	windowHelper->ActivateOn(this);
	windowHelper->SetMovable(true);
	windowHelper->SetResizable(false);
	OBSEventFilter *hotkeys = CreateHotkeyEventFilter();
	// With the panel as parent, the filter is freed together with it.
	hotkeys->setParent(this);
	installEventFilter(hotkeys);

	const int tileHeight = tileStrip->GetTileHeight();
	expandedStripHeight = maxShownTiles * tileHeight + 4;
	tileWidth = int(tileHeight * tileStrip->GetAspectRatio());

	buttonTimer = new QTimer(this);
	buttonTimer->setSingleShot(true);
	// A coarse timer may end up to 5 % early.
	buttonTimer->setTimerType(Qt::PreciseTimer);
	buttonTimer->setInterval(buttonPauseMs);
	// Ends the pause that PauseButtons starts; both buttons come back together.
	connect(buttonTimer, &QTimer::timeout, this, [this]() {
		switchButton->setEnabled(true);
		expandButton->setEnabled(true);
	});
	connect(hideButton, &QPushButton::clicked, this, &MonitorViewContain::OnHideContain);
	connect(expandButton, &QPushButton::clicked, this, &MonitorViewContain::OnExpandContan);
	connect(switchButton, &QToolButton::clicked, this, &MonitorViewContain::OnSwitchView);

	// Leaves room for one tile: the 2 in the width is the layout's margin of one pixel on each
	// side.
	setMinimumSize(tileWidth + 2, chromeHeight + 2 + tileHeight);
	// Shown only when the stage already has tiles, at their height.
	OnVideoViewChange();
}

MonitorViewContain::~MonitorViewContain()
{
	// The draw callback carries a pointer to this panel, so it has to be gone before anything it
	// uses is destroyed.
	DropCameraView();
	delete tileStrip;
	delete windowHelper;
}

QFrame *MonitorViewContain::BuildTitleStrip()
{
	auto *frame = new QFrame(this);
	frame->setObjectName("titleFrame");
	frame->setFixedHeight(titleHeight);

	auto *title = new QLabel(QTStr("VideoView"), frame);
	title->setObjectName("titleLabel");
	title->setMinimumSize(60, 20);
	title->setAlignment(Qt::AlignCenter);

	hideButton = new StatusButton(frame, QStringLiteral("hideButton"), QTStr("HideCamera"),
				      QTStr("ShowCamera"), QSize(32, 32));

	LayOutStrip(frame, title, hideButton, 8);
	return frame;
}

QFrame *MonitorViewContain::BuildBottomStrip()
{
	auto *frame = new QFrame(this);
	frame->setObjectName("bottomFrame");
	frame->setFixedHeight(bottomHeight);

	switchButton = new ToolButton(frame);
	switchButton->setObjectName("switchButton");
	switchButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
	switchButton->setIconSize(QSize(24, 24));
	switchButton->setFixedHeight(bottomHeight);
	switchButton->setCursor(Qt::PointingHandCursor);
	SetButtonLook(switchButton, "Switch", switchIcons);

	expandButton = new StatusButton(frame, QStringLiteral("expandButton"), QTStr("Expand"),
					QTStr("UnExpand"), QSize(32, 32));

	LayOutStrip(frame, switchButton, expandButton, 0);
	return frame;
}

int MonitorViewContain::ShownTiles() const
{
	// Tiles beyond the limit add no height; the switch button pages through them with NextPage.
	return std::min(tileStrip->GetViewCount(), maxShownTiles);
}

// n counts rows, the camera's included, each a tile height plus one pixel. With tiles 126 high,
// three rows make 381 on top of the strips' height.
void MonitorViewContain::FitViews(int n)
{
	const int row = tileStrip->GetTileHeight() + 1;
	tileStrip->setFixedHeight(row * n);
	setFixedHeight(row * n + chromeHeight);
}

// A second source is ignored while a camera is set; ClearCameraSource has to come first.
void MonitorViewContain::SetCameraSource(OBSSource source)
{
	if (cameraView)
		return;
	// Set before the display exists, because RenderCamera reads it from the first draw on.
	cameraSource = source;
	cameraView = new OBSQTDisplay(this);
	cameraView->setObjectName("cameraView");
	cameraView->setFixedSize(225, tileStrip->GetTileHeight());
	// Counts the panel as a place where the source is on show; DropCameraView gives back exactly
	// this one count.
	obs_source_inc_showing(cameraSource);
	// Each display the view gets is a new one: the callback goes onto it.
	connect(cameraView, &OBSQTDisplay::DisplayCreated, this, [this](OBSQTDisplay *view) {
		if (obs_display_t *display = view->GetDisplay())
			obs_display_add_draw_callback(display, RenderCamera, this);
	});
	viewsLayout->addWidget(cameraView, 0, Qt::AlignCenter);

	// In a folded panel the view is only prepared. OnHideContain makes it visible when the panel
	// is unfolded.
	if (hideButton->isChecked()) {
		cameraView->hide();
		return;
	}
	FitViews(ShownTiles() + 1);
	show();
}

// Undoes SetCameraSource and does nothing without a camera, so the destructor may call it at any
// time. The source is released last, after its callback and its view are gone.
void MonitorViewContain::DropCameraView()
{
	if (!cameraView)
		return;
	viewsLayout->removeWidget(cameraView);
	// Removing the callback waits for a draw under way, so the source outlives every draw.
	if (obs_display_t *display = cameraView->GetDisplay())
		obs_display_remove_draw_callback(display, RenderCamera, this);
	obs_source_dec_showing(cameraSource);
	delete cameraView;
	cameraView = nullptr;
	cameraSource = nullptr;
}

void MonitorViewContain::ClearCameraSource()
{
	if (!cameraView)
		return;
	DropCameraView();
	// A folded panel keeps its title strip on screen even when nothing is left to show.
	if (hideButton->isChecked())
		return;
	FitViews(ShownTiles());
	setVisible(tileStrip->GetViewCount() > 0);
}

// Called by libobs on its graphics thread, with the panel as data. A source that has no picture
// yet can report a size of 0; the floor of 1 keeps the fitting from working with a zero dimension.
void MonitorViewContain::RenderCamera(void *data, uint32_t cx, uint32_t cy)
{
	auto *panel = static_cast<MonitorViewContain *>(data);
	obs_source_t *source = panel->cameraSource;
	const int32_t width = std::max(int32_t(obs_source_get_width(source)), 1);
	const int32_t height = std::max(int32_t(obs_source_get_height(source)), 1);
	DrawSourceFitted(source, width, height, cx, cy);
}

void MonitorViewContain::OnVideoViewChange()
{
	if (hideButton->isChecked())
		return;
	// The panel hides itself only when it has neither a camera nor tiles.
	if (!cameraView && tileStrip->GetViewCount() == 0) {
		hide();
		return;
	}
	FitViews((cameraView ? 1 : 0) + ShownTiles());
	show();
}

void MonitorViewContain::OnHideContain(bool checked)
{
	if (cameraView)
		cameraView->setVisible(!checked);
	tileStrip->setVisible(!checked);
	bottomFrame->setVisible(!checked);
	if (checked) {
		// Folded, the panel keeps only half the strips' height, with the title strip and its hide
		// button still in reach.
		setFixedHeight(chromeHeight / 2);
		return;
	}
	// setChecked does not emit clicked, the signal OnExpandContan is connected to, so it is called
	// directly. Unfolding therefore gives the expanded view, whatever it was before.
	expandButton->setChecked(true);
	OnExpandContan(true);
}

// Expanded, the strip has its full height whatever the number of tiles, and a camera adds one row.
// Reduced, there is one row, or two when both a camera and tiles exist. The button's text and
// icons change along with the state that OnSwitchView checks.
void MonitorViewContain::OnExpandContan(bool checked)
{
	const int tileHeight = tileStrip->GetTileHeight();
	if (checked) {
		tileStrip->setFixedHeight(expandedStripHeight);
		setFixedHeight(chromeHeight + 2 + expandedStripHeight +
			       (cameraView ? tileHeight : 0));
		SetButtonLook(switchButton, "NextBatch", nextBatchIcons);
	} else {
		tileStrip->setFixedHeight(tileHeight);
		const int rows = cameraView && tileStrip->GetViewCount() > 0 ? 2 : 1;
		setFixedHeight(chromeHeight + 2 + rows * tileHeight);
		SetButtonLook(switchButton, "Switch", switchIcons);
	}
	PauseButtons();
}

void MonitorViewContain::OnSwitchView()
{
	// Only a reduced panel with a camera asks for the camera and the screen to change places;
	// otherwise the click turns to the next page of tiles.
	if (cameraView && !expandButton->isChecked())
		emit SwitchWanted();
	else
		tileStrip->NextPage();
	PauseButtons();
}

// Blocks both buttons for a moment after each action, so quick clicks cannot stack up switches.
// Starting the timer again restarts the full pause.
void MonitorViewContain::PauseButtons()
{
	switchButton->setEnabled(false);
	expandButton->setEnabled(false);
	buttonTimer->start();
}

void MonitorViewContain::paintEvent(QPaintEvent *event)
{
	QStyleOption option;
	// A plain QWidget subclass draws no style sheet background of its own; painting PE_Widget with
	// the widget's state makes it appear.
	option.initFrom(this);
	QPainter painter(this);
	style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
	QDialog::paintEvent(event);
}

void MonitorViewContain::resizeEvent(QResizeEvent *event)
{
	QDialog::resizeEvent(event);
}
