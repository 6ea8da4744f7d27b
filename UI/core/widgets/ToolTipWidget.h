#pragma once

#include <QWidget>

class QFrame;
class QLabel;
class QTimer;

// A pop-up with an arrow at its top-left (kind 0) or top-right (kind 1) corner, shown under
// an anchor widget while the pointer is over it. With auto-hide it hides itself once the
// pointer has left both the anchor and the pop-up; without, losing the focus closes (and
// deletes) it.
class ToolTipWidget : public QWidget
{
	Q_OBJECT

public:
	ToolTipWidget(int arrowKind, QWidget *parent);

	void SetText(const QString &text);
	void SetAutoHide(bool on);
	// The owner calls it when the pointer leaves the anchor.
	void StartHideTimer();
	// Owners pass the anchor's bottom-left corner in global coordinates.
	void ShowAt(const QPoint &globalPos);

	// The height of the arrow above the panel; the theme's panel margin leaves it free.
	static const int arrowHeight = 6;

protected:
	void leaveEvent(QEvent *event) override;
	void focusOutEvent(QFocusEvent *event) override;
	void paintEvent(QPaintEvent *event) override;

private:
	void OnHideTimer();
	void UpdateShape();

	QFrame *panel = nullptr;
	QLabel *label = nullptr;
	QTimer *hideTimer = nullptr;
	int arrowKind = 0;
};
