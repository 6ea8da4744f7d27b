// The region frame of MonitorLiveDialog: the monitor menu, full screen or region, the
// frame's painting and mouse handling, the crop it sets on the screen capture, and the
// screen it follows.
#include "MonitorLiveDialog.h"
#include "MonitorRegionGeometry.h"
#include "OBSApp.h"
#include "ToolBarSlide.h"
#include "ToolButton.h"

#include <QActionGroup>
#include <QFrame>
#include <QGuiApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>

#include <obs.hpp>

using namespace MonitorRegion;

// Works only while menuStale is set and the menu exists, and clears the flag at the end, so
// repeated calls cost nothing. With no menu yet the flag stays set and a later call does the work.
void MonitorLiveDialog::RebuildMonitorMenu()
{
	if (!menuStale || !menu)
		return;
	QMenu *monitors = menu->findChild<QMenu *>("monitorMenu");
	if (!monitors) {
		monitors = new QMenu(QTStr("MonitorLabel"), menu);
		monitors->setObjectName("monitorMenu");
		menu->addMenu(monitors);
	} else {
		monitors->clear();
		// clear() removes the actions, but the groups are children of the submenu and would pile
		// up with each rebuild.
		for (QActionGroup *group : monitors->findChildren<QActionGroup *>())
			delete group;
	}
	if (screenSource) {
		obs_properties_t *props = obs_source_properties(screenSource);
		obs_property_t *list = props ? obs_properties_get(props, "monitor") : nullptr;
		if (list && obs_property_list_format(list) == OBS_COMBO_FORMAT_INT) {
			auto *group = new QActionGroup(monitors);
			group->setExclusive(true);
			for (size_t i = 0, n = obs_property_list_item_count(list); i < n; ++i) {
				QAction *action = monitors->addAction(
				    QString::fromUtf8(obs_property_list_item_name(list, i)));
				action->setCheckable(true);
				// The capture's own value for the entry travels with the action;
				// OnMonitorIndexChanged reads it back both as an index into Qt's screens and as
				// the capture's monitor setting.
				action->setData(qlonglong(obs_property_list_item_int(list, i)));
				action->setChecked(i == 0);
				group->addAction(action);
				connect(action, &QAction::triggered, this,
					&MonitorLiveDialog::OnMonitorIndexChanged);
			}
		}
		// The list and its item names belong to props, so it is freed only after the loop, when
		// fromUtf8 has copied the texts.
		obs_properties_destroy(props);
	}
	menuStale = false;
}

void MonitorLiveDialog::OnScreenChanged(QScreen *)
{
	menuStale = true;
	RebuildMonitorMenu();
}

void MonitorLiveDialog::OnNewMonitor()
{
	if (!menu)
		return;
	menu->popup(monitorButton->mapToGlobal(QPoint(0, monitorButton->height())));
}

// Relies on sender(), so a call that no action triggered does nothing. An index outside Qt's
// current screens also leaves the shared screen as it was.
void MonitorLiveDialog::OnMonitorIndexChanged()
{
	auto *action = qobject_cast<QAction *>(sender());
	if (!action)
		return;
	const int index = action->data().toInt();
	const QList<QScreen *> screens = QGuiApplication::screens();
	if (index < 0 || index >= screens.size())
		return;
	// Done before ShowRegionFrame below, which sizes the frame from the aspect.
	RecomputeAspect();
	if (currentScreen)
		disconnect(currentScreen, &QScreen::geometryChanged, this, nullptr);
	currentScreen = screens[index];
	screenOrigin = currentScreen->geometry().topLeft();
	screenSize = currentScreen->geometry().size();
	// The lambda passes whatever currentScreen is when the signal comes. The disconnect above
	// keeps a screen that is picked repeatedly from collecting several of these connections.
	connect(currentScreen, &QScreen::geometryChanged, this,
		[this] { FollowScreen(currentScreen); });
	if (screenSource) {
		OBSDataAutoRelease settings = obs_source_get_settings(screenSource);
		obs_data_set_int(settings, "monitor", index);
		obs_source_update(screenSource, settings);
	}
	if (fullScreen) {
		hide();
		// Without the reset, the crop of an earlier region would still cut into the full picture.
		SetScreenCrop(0, 0, 0, 0);
	} else {
		ShowRegionFrame();
	}
	// Centres the toolbar at the top of the area that taskbars leave free: a bar 600 wide on an
	// area from x 1920 to 3840 starts at 1920 + (1920 - 600) / 2 = 2580.
	const QRect available = currentScreen->availableGeometry();
	toolBarWindow->setGeometry(available.left() +
				       (available.width() - toolBarFrame->width()) / 2,
				   available.top(), toolBarFrame->width(), toolBarFrame->height());
	toolBarFrame->move(0, 0);
	update();
}

// Toggles full screen and region. The action's type property holds the mode in force, so true
// leads to region; a property never set reads as false and leads to full screen. The text names
// the mode the next click brings. When called without an action as sender, it finds the action by
// its object name.
void MonitorLiveDialog::OnMonitorTypeChanged()
{
	auto *action = qobject_cast<QAction *>(sender());
	if (!action)
		action = menu ? menu->findChild<QAction *>("monitorTypeAction") : nullptr;
	if (!action)
		return;
	RecomputeAspect();
	fullScreen = !action->property("type").toBool();
	action->setText(QTStr(fullScreen ? "MonitorRegion" : "MonitorFull"));
	action->setProperty("type", fullScreen);
	if (fullScreen) {
		hide();
		SetScreenCrop(0, 0, 0, 0);
		clearMask();
		return;
	}
	// clearMask took the shape off the window, and the reopened frame may have the same size as
	// the cached one, so paintEvent has to be told to set the mask again.
	maskPending = true;
	ShowRegionFrame();
}

// The crop is computed from the window's geometry, so the geometry is set first. For 16:9 on a
// screen at (0, 0) the frame opens at (100, 100), 656 x 382.
void MonitorLiveDialog::ShowRegionFrame()
{
	setGeometry(OpeningGeometry(screenOrigin, QSize(aspectWidth, aspectHeight)));
	show();
	UpdateRegionCrop();
}

void MonitorLiveDialog::SetScreenCrop(int left, int top, int right, int bottom)
{
	// A crop asked for before the scene item exists is dropped, not kept for later.
	if (!screenItem)
		return;
	obs_sceneitem_crop crop = {left, top, right, bottom};
	obs_sceneitem_set_crop(screenItem, &crop);
}

void MonitorLiveDialog::UpdateRegionCrop()
{
	// Window geometry is in device-independent pixels and the crop in captured pixels, hence the
	// factor, held at 1 or more.
	const int dpr = std::max(1, int(devicePixelRatio()));
	const Crop crop = RegionCrop(geometry(), screenOrigin, screenSize, dpr);
	SetScreenCrop(crop.left, crop.top, crop.right, crop.bottom);
}

void MonitorLiveDialog::FollowScreen(QScreen *screen)
{
	if (!screen || screen != currentScreen)
		return;
	const QRect geometry = screen->geometry();
	// A signal that brings no real change ends here, so the toolbar and the frame are not moved
	// for nothing.
	if (geometry.topLeft() == screenOrigin && geometry.size() == screenSize)
		return;
	blog(LOG_INFO, "[MonitorLive]: the shared screen is now %dx%d at (%d, %d)",
	     geometry.width(), geometry.height(), geometry.x(), geometry.y());
	screenOrigin = geometry.topLeft();
	screenSize = geometry.size();
	if (!fullScreen) {
		setGeometry(FittedToScreen(this->geometry(), QSize(aspectWidth, aspectHeight),
					   screenOrigin, screenSize));
		UpdateRegionCrop();
		update();
	}
	const QRect available = screen->availableGeometry();
	toolBarWindow->move(available.left() + (available.width() - toolBarWindow->width()) / 2,
			    available.top());
}

void MonitorLiveDialog::CurrentScreenGone()
{
	QScreen *primary = QGuiApplication::primaryScreen();
	blog(LOG_WARNING, "[MonitorLive]: the shared screen went away; sharing the primary one");
	if (!primary || primary == currentScreen)
		return;
	currentScreen = primary;
	connect(primary, &QScreen::geometryChanged, this, [this] { FollowScreen(currentScreen); });
	// This placeholder makes FollowScreen see a change even when the primary screen has the
	// geometry of the lost one. currentScreen is set earlier because FollowScreen ignores every
	// other screen.
	screenOrigin = QPoint(-1, -1);
	FollowScreen(primary);
	if (screenSource) {
		OBSDataAutoRelease settings = obs_source_get_settings(screenSource);
		obs_data_set_int(settings, "monitor", QGuiApplication::screens().indexOf(primary));
		obs_source_update(screenSource, settings);
	}
}

// The frame's painting and mouse.

void MonitorLiveDialog::paintEvent(QPaintEvent *)
{
	if (fullScreen)
		return;
	QPainter painter(this);
	DrawRegionFrame(painter, rect());
	// The same drawing goes into a one-bit mask. Pixels left at color0 are cut out of the window,
	// so the inside of the frame shows the desktop and lets clicks through.
	QBitmap shape(size());
	shape.fill(Qt::color0);
	QPainter maskPainter(&shape);
	DrawRegionFrame(maskPainter, rect());
	maskPainter.end();
	// The frame keeps its shape while dragged too, so the window never lies over the
	// picture it publishes; a new size gets its new shape at once.
	const bool resized = frameShape.size() != size();
	frameShape = shape;
	if (maskPending || resized) {
		setMask(frameShape);
		maskPending = false;
	}
}

void MonitorLiveDialog::mousePressEvent(QMouseEvent *event)
{
	if (event->button() != Qt::LeftButton) {
		QDialog::mousePressEvent(event);
		return;
	}
	// corner still holds what the last move without a button found, and it decides between moving
	// and resizing. For a move, the offset keeps the grabbed spot under the pointer; for a resize,
	// the grab keeps the moves coming outside the window.
	pressed = true;
	if (corner == CornerNone)
		dragOffset = event->globalPos() - geometry().topLeft();
	else
		grabMouse();
}

void MonitorLiveDialog::mouseMoveEvent(QMouseEvent *event)
{
	// Corner work takes the pointer held on the screen. Moving takes the raw one, because
	// DraggedTopLeft limits the frame itself.
	const QPoint clamped = ClampToScreen(event->globalPos(), screenOrigin, screenSize);
	if (!pressed) {
		corner = HitTestCorner(clamped, geometry());
		switch (corner) {
		case CornerTopLeft:
		case CornerBottomRight:
			setCursor(Qt::SizeFDiagCursor);
			break;
		case CornerTopRight:
		case CornerBottomLeft:
			setCursor(Qt::SizeBDiagCursor);
			break;
		default:
			setCursor(Qt::ArrowCursor);
		}
	} else if (corner == CornerNone) {
		move(DraggedTopLeft(event->globalPos(), dragOffset, geometry(), screenOrigin,
				    screenSize));
		event->accept();
		return;
	} else {
		setGeometry(CornerDraggedGeometry(corner, clamped, geometry(),
						  QSize(aspectWidth, aspectHeight), screenOrigin,
						  screenSize));
	}
	QDialog::mouseMoveEvent(event);
}

void MonitorLiveDialog::mouseReleaseEvent(QMouseEvent *event)
{
	if (event->button() != Qt::LeftButton) {
		QDialog::mouseReleaseEvent(event);
		return;
	}
	if (pressed)
		setMask(frameShape);
	pressed = false;
	// corner tells whether the press grabbed the mouse, so it is read before it is reset.
	if (corner != CornerNone) {
		releaseMouse();
		setCursor(Qt::ArrowCursor);
		corner = CornerNone;
	}
	// The crop is updated here and not during the drag: the published region stays put until the
	// button is released.
	UpdateRegionCrop();
}

bool MonitorLiveDialog::eventFilter(QObject *watched, QEvent *event)
{
	if (watched == toolBarWindow) {
		switch (event->type()) {
		case QEvent::Enter:
		case QEvent::WindowActivate:
			slide->Show();
			break;
		case QEvent::Leave:
			// An open menu takes the pointer off the toolbar, which must not slide away beneath
			// it.
			if (!menu || !menu->isVisible())
				slide->Hide();
			break;
		case QEvent::Resize:
			// The resize raises another Resize event, which finds equal widths and passes, so this
			// does not loop.
			if (toolBarWindow->width() != toolBarFrame->width()) {
				toolBarWindow->resize(toolBarFrame->size());
				return true;
			}
			break;
		case QEvent::Close:
			// Closing the toolbar window closes the whole dialog; the disabled button takes no
			// second click meanwhile.
			closeButton->setEnabled(false);
			close();
			event->accept();
			return true;
		default:
			break;
		}
	} else if (watched == toolBarFrame && event->type() == QEvent::Resize) {
		toolBarWindow->resize(static_cast<QResizeEvent *>(event)->size());
	}
	return QDialog::eventFilter(watched, event);
}
