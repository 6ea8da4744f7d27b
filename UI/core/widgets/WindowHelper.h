#pragma once

#include <QObject>
#include <QPoint>
#include <QRect>

#include <memory>

class QWidget;

// Gives frameless windows back what a window frame gives: moving by a left-button drag
// anywhere on the window, resizing at a 5-pixel border with the matching cursors. It
// watches the windows it is activated on and never consumes their events. Where a window
// manager offers it, the drag is handed to the window manager; otherwise (as under Xvfb)
// the helper moves and resizes the window itself.
class WindowHelper : public QObject
{
	Q_OBJECT

public:
	// Edge bits of a hit test.
	enum Edge {
		OnBorder = 1,
		Left = 2,
		Right = 4,
		Top = 8,
		Bottom = 16,
		TopLeft = 32,
		BottomLeft = 64,
		TopRight = 128,
		BottomRight = 256,
	};
	static const int borderWidth = 5;

	explicit WindowHelper(QObject *parent = nullptr);
	// Gives every window back its own flags, mouse tracking and hover state.
	~WindowHelper() override;

	void ActivateOn(QWidget *widget);
	void SetMovable(bool movable);
	void SetResizable(bool resizable);

	// The border under the global point (x, y) of the rectangle, as edge bits.
	static int HitTestBorders(const QPoint &globalPos, const QRect &frame);

protected:
	bool eventFilter(QObject *watched, QEvent *event) override;

private:
	struct FramelessWidgetState;
	struct Private;

	void UpdateCursorShape(FramelessWidgetState &state, const QPoint &globalPos);
	void ResizeWidget(FramelessWidgetState &state, const QPoint &globalPos);
	void OnMouseMove(FramelessWidgetState &state, const QPoint &globalPos);

	std::unique_ptr<Private> d;
};
