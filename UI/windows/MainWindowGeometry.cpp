/*
 * Pure arithmetic for the main window, touching no widget: the frame from the screen's size, the
 * place of a floating page, and the canvas's offset and scale in the preview. The three functions
 * share no state and take all they need as arguments.
 */
#include "MainWindowGeometry.h"
#include "PreviewGeometry.h"

MainWindowGeometry ComputeMainWindowGeometry(const QSize &screen)
{
	// Unsigned arithmetic throughout, as the sizes are.
	const unsigned sw = unsigned(qMax(screen.width(), 1));
	// At least 41 keeps h at 1 or more, so the division by h below cannot hit zero.
	const unsigned sh = unsigned(qMax(screen.height(), 41));
	// 800 x 600 gives 800 - 53 = 747 by 560.
	const unsigned w = sw > 960 ? 960 : sw - sw * 40 / sh;
	const unsigned h = sh > 720 ? 720 : sh - 40;

	MainWindowGeometry geometry;
	geometry.frame = QRect(int((sw - w) / 2), int((sh - h) / 2), int(w), int(h));
	geometry.centralMinimum = QSize(int(w - w * 40 / h), int(h - 40));
	return geometry;
}

QPoint FloatingPagePosition(const QRect &window, const QRect &mainArea, const QSize &view,
			    int titleBarHeight)
{
	// Negative on an axis means the page is larger than the area there; each axis is decided on
	// its own.
	const QSize room = mainArea.size() - view;
	const int x = window.left() +
		      (room.width() < 0 ? (window.width() - view.width()) / 2
					: mainArea.left() + (mainArea.width() - view.width()) / 2);
	const int y = room.height() < 0
			  ? window.top() + titleBarHeight
			  : window.top() + mainArea.top() + (mainArea.height() - view.height()) / 2;
	return QPoint(x, y);
}

CanvasPlacement PlaceCanvas(const QSize &previewPixels, int baseCX, int baseCY,
			    const PreviewZoom &zoom)
{
	CanvasPlacement placement;
	if (zoom.active) {
		placement.scale = zoom.amount;
		CenterOffsetAtScale(baseCX, baseCY, previewPixels.width(), previewPixels.height(),
				    placement.offsetX, placement.offsetY, placement.scale);
		placement.offsetX = int(float(placement.offsetX) + zoom.panX);
		placement.offsetY = int(float(placement.offsetY) + zoom.panY);
	} else {
		FitScaleAndCenter(baseCX, baseCY, previewPixels.width(), previewPixels.height(),
				  placement.offsetX, placement.offsetY, placement.scale);
	}
	return placement;
}
