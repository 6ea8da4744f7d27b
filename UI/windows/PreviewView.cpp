/*
 * Names the widget "preview", gives it a minimum of 160 x 90 and stores the canvas placement.
 */
#include "PreviewView.h"

PreviewView::PreviewView(SharedUserPtr user, QWidget *parent)
    : LocalVideoView(std::move(user), parent)
{
	setObjectName("preview");
	setMinimumSize(160, 90);
}

void PreviewView::SetCanvasGeometry(int originX, int originY, float scale)
{
	canvasOriginX = originX;
	canvasOriginY = originY;
	canvasScale = scale;
}
