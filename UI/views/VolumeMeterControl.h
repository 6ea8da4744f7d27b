#pragma once

#include "VolumeMeter.h"

#include <QColor>
#include <QImage>

// The horizontal segmented level bar: a green gradient from -60 dB (left) to 0 dB
// (right), cut into 4-pixel segments by 3-pixel separators; segments beyond the level are
// drawn unlit. The lit and unlit pictures are rendered once per size and colour set, so a
// repaint only copies the parts the level shows. The colours can be set by the theme. With
// a background colour of its own (opaque, set by the theme where the meter sits on a plain
// backdrop) the meter paints every pixel itself, so a level update repaints the meter alone
// and not the styled widgets behind it.
class VolumeMeterControl : public VolumeMeter
{
	Q_OBJECT
	Q_PROPERTY(QColor separatorColor READ GetSeparatorColor WRITE SetSeparatorColor)
	Q_PROPERTY(QColor gradientStartColor READ GetGradientStartColor WRITE SetGradientStartColor)
	Q_PROPERTY(QColor gradientEndColor READ GetGradientEndColor WRITE SetGradientEndColor)
	Q_PROPERTY(QColor unlitColor READ GetUnlitColor WRITE SetUnlitColor)
	Q_PROPERTY(QColor backgroundColor READ GetBackgroundColor WRITE SetBackgroundColor)

public:
	static constexpr int kSegmentStep = 7;

	VolumeMeterControl(obs_source_t *source, QWidget *parent = nullptr);

	QColor GetSeparatorColor() const { return separatorColor; }
	QColor GetGradientStartColor() const { return gradientStartColor; }
	QColor GetGradientEndColor() const { return gradientEndColor; }
	QColor GetUnlitColor() const { return unlitColor; }
	QColor GetBackgroundColor() const { return backgroundColor; }
	void SetSeparatorColor(const QColor &color);
	void SetGradientStartColor(const QColor &color);
	void SetGradientEndColor(const QColor &color);
	void SetUnlitColor(const QColor &color);
	// An opaque colour makes the meter opaque; an invalid or see-through one lets the
	// widgets behind it show through its gaps.
	void SetBackgroundColor(const QColor &color);

protected:
	void paintEvent(QPaintEvent *event) override;

private:
	void SetColor(QColor &field, const QColor &color);
	void RenderPictures(const QSize &size, qreal ratio);
	void DrawBar(QPainter &painter, int length);

	QColor separatorColor{255, 255, 255, 255};
	QColor gradientEndColor{32, 125, 23, 255};
	QColor gradientStartColor{62, 241, 43, 255};
	QColor unlitColor{233, 234, 236, 255};
	QColor backgroundColor;

	// Every segment lit, and every segment unlit, at the widget's size; null when stale.
	QImage litPicture;
	QImage unlitPicture;
};
