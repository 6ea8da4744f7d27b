#include "UserViewWidget.h"

#include "WidgetHelpers.h"

UserViewWidget::UserViewWidget(SharedUserPtr user, QWidget *parent)
    : VideoViewBase(std::move(user), parent)
{
	// No Qt::WA_PaintOnScreen: Qt on X11 has no on-screen paint engine, so a widget that
	// paints itself goes through the backing store, as it does on Windows for a widget
	// that keeps the default paint engine. The engine's picture covers the background.
	setAttribute(Qt::WA_StaticContents);
	setAttribute(Qt::WA_NoSystemBackground);
	setAttribute(Qt::WA_OpaquePaintEvent);
	setAttribute(Qt::WA_DontCreateNativeAncestors);
	setAttribute(Qt::WA_NativeWindow);
	CreateFloatWidgets();
}

UserViewWidget::~UserViewWidget() = default;

void UserViewWidget::paintEvent(QPaintEvent *)
{
	PaintStyleSheetBackground(this);
}
