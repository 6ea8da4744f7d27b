#pragma once

#include "NativeDisplayHost.h"

#include <QWidget>

// A widget showing one libobs display drawn straight into its native window. It draws
// nothing itself: its owner attaches a draw callback to the display once DisplayCreated
// has been emitted (with obs_display_add_draw_callback on GetDisplay()), and libobs calls
// it on the graphics thread.
class OBSQTDisplay : public QWidget
{
	Q_OBJECT

public:
	OBSQTDisplay(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
	~OBSQTDisplay() override;

	// Null until the first exposure, and when libobs refused the display.
	obs_display_t *GetDisplay() const { return host.GetDisplay(); }
	QPaintEngine *paintEngine() const override { return nullptr; }

signals:
	// After every creation attempt; GetDisplay() may still be null.
	void DisplayCreated(OBSQTDisplay *window);
	void DisplayResized();

protected:
	void paintEvent(QPaintEvent *event) override;
	void resizeEvent(QResizeEvent *event) override;

private:
	void CreateDisplay();

	// A member, so the display goes before the widget's native window.
	NativeDisplayHost host;
};
