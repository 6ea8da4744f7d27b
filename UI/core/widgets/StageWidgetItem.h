#pragma once

#include <QPointer>
#include <QRect>
#include <QWidgetItem>

class QBoxLayout;

// A layout item for a widget that stays a child of a common ancestor of several layouts'
// widgets (its stage) while one of those layouts places it: the item maps the layout's
// rectangles into the stage's coordinates. Two such widgets change places between layouts
// of different panels by a change of geometry, not of parent: a new parent would hide and
// show the widget, which for a web view means tearing down its scene and drawing it anew,
// and for a native window a new X parent. GUI thread.
class StageWidgetItem : public QWidgetItem
{
public:
	// The layout places the item inside `area`, the layout's widget, a descendant of the
	// widget's parent.
	StageWidgetItem(QWidget *widget, QWidget *area);

	QWidget *widget() override;
	bool isEmpty() const override;
	QSizePolicy::ControlTypes controlTypes() const override;
	QSize sizeHint() const override;
	QSize minimumSize() const override;
	QSize maximumSize() const override;
	Qt::Orientations expandingDirections() const override;
	bool hasHeightForWidth() const override;
	void setGeometry(const QRect &rect) override;
	QRect geometry() const override;

	// Places the widget again at the rectangle the layout gave last, after the area moved
	// within the stage without the layout running.
	void Replace();
	QWidget *Area() const { return area; }
	// The layout gives the widget this size, whatever the widget's own limits (none when
	// empty). A native widget told its size by the layout alone changes its geometry on
	// the X server once, in one move and resize, instead of once for the new limits and
	// again for the layout's place.
	void SetFixedSize(const QSize &size) { fixedSize = size; }

	// Makes the first item of the layout a staged one, the widget a child of `stage` above
	// its siblings (a new parent once, when it had another). False, and nothing done, when
	// the layout has no widget first or the layout is not inside `stage`.
	static bool Stage(QBoxLayout *layout, QWidget *stage);
	// Exchanges the first widgets of the two layouts when at least one is staged: a staged
	// widget keeps its parent and is placed by the other layout from then on; the other
	// widget moves into its new layout's widget. False, and nothing done, otherwise.
	static bool Exchange(QBoxLayout *first, QBoxLayout *second);
	// Replace on the first item of the layout, when staged.
	static void ReplaceFirst(QBoxLayout *layout);
	// The layout's first item when it is a staged one, null otherwise.
	static StageWidgetItem *FirstStaged(QBoxLayout *layout);

private:
	QPointer<QWidget> guard;
	QPointer<QWidget> area;
	QRect lastRect;
	QSize fixedSize;
};
