#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

// The main window's geometry rules, apart from the widgets so they can be checked alone.

struct MainWindowGeometry {
	// The window's frame, centred on the screen.
	QRect frame;
	// The smallest the central widget may get.
	QSize centralMinimum;
};

// At most 960 x 720; on smaller screens the width keeps the screen's proportion less a
// 40-pixel margin and the height leaves 40 pixels.
MainWindowGeometry ComputeMainWindowGeometry(const QSize &screen);

// Where a floating page of the size view goes: centred over the page area (mainArea, in
// the window's coordinates) when it fits there; else centred over the window across, and
// just below the title bar down. window is the window's frame on the screen.
QPoint FloatingPagePosition(const QRect &window, const QRect &mainArea, const QSize &view,
			    int titleBarHeight);

// The canvas inside the preview: its top-left corner in device pixels and its scale.
struct CanvasPlacement {
	int offsetX = 0;
	int offsetY = 0;
	float scale = 1.0f;
};

// A zoomed preview centres the canvas at the zoom and moves it by the pan; otherwise the
// canvas (baseCX x baseCY) is fitted into the preview's device pixels, keeping its aspect.
struct PreviewZoom {
	bool active = false;
	float amount = 1.0f;
	float panX = 0.0f;
	float panY = 0.0f;
};
CanvasPlacement PlaceCanvas(const QSize &previewPixels, int baseCX, int baseCY,
			    const PreviewZoom &zoom);
