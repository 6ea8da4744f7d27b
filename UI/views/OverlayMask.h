#pragma once

#include <QFont>
#include <QHash>
#include <QObject>
#include <QRegion>
#include <QString>

class QLabel;
class QWidget;

// Keeps a translucent overlay window to what its children draw. On X11 without a
// compositor a translucent window is not blended: its clear pixels cover the video below
// in black. The mask (an X shape, which also lets clicks through) holds the boxes of the
// window's visible leaf widgets; a label with text gives the box of its text, so a wide
// nickname label covers no more than its words. A label whose picture comes from the style
// sheet (no text), or any widget with children that draws a ground of its own, gives its
// whole box when it has the property kWholeBox; a widget that draws an icon with clear
// parts gives the region in its property kShape (a QRegion in its own coordinates), so
// the clear parts show the video.
//
// The mask is computed again once per event-loop turn after the window or one of its
// descendants was shown, hidden, moved, resized or asked to repaint. GUI thread.
class OverlayMask : public QObject
{
	Q_OBJECT

public:
	static constexpr const char *kWholeBox = "overlayWholeBox";
	static constexpr const char *kShape = "overlayShape";

	// Follows the window (a child of it) and every descendant it has or gets.
	explicit OverlayMask(QWidget *window);

	// The boxes of the window's visible content, in window coordinates.
	QRegion VisibleContent();
	// Sets the mask now. With nothing to show the window keeps a one-pixel mask outside
	// itself, as an empty mask would remove the mask.
	void Apply();
	// Sets the mask once the event loop comes round, however often it is asked before.
	void Schedule();

protected:
	bool eventFilter(QObject *watched, QEvent *event) override;

private:
	struct TextExtent {
		QString text;
		QFont font;
		QSize size;
	};

	void Watch(QObject *object);
	void CollectContent(const QWidget *widget, const QPoint &offset, QRegion &region);
	QRect ContentBox(const QWidget *widget);
	// The size of a label's text, measured again only when its text or font changed.
	QSize TextSize(const QLabel *label);

	QWidget *window;
	bool pending = false;
	QHash<const QLabel *, TextExtent> textExtents;
};
