#include "VolumeMeterControl.h"

#include <QLinearGradient>
#include <QPainter>

namespace
{

// Segment i has its lit separator at x = 4 + 7 i (3 wide) and its unlit face at 7 i
// (4 wide); a segment exists while its separator fits into the width.
int SegmentCount(int width)
{
	return width >= 7 ? (width - 7) / VolumeMeterControl::kSegmentStep + 1 : 0;
}

} // namespace

VolumeMeterControl::VolumeMeterControl(obs_source_t *source, QWidget *parent)
    : VolumeMeter(source, parent)
{
	setFixedHeight(18);
	setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void VolumeMeterControl::SetColor(QColor &field, const QColor &color)
{
	field = color;
	litPicture = QImage();
	update();
}

void VolumeMeterControl::SetSeparatorColor(const QColor &color)
{
	SetColor(separatorColor, color);
}

void VolumeMeterControl::SetGradientStartColor(const QColor &color)
{
	SetColor(gradientStartColor, color);
}

void VolumeMeterControl::SetGradientEndColor(const QColor &color)
{
	SetColor(gradientEndColor, color);
}

void VolumeMeterControl::SetUnlitColor(const QColor &color)
{
	SetColor(unlitColor, color);
}

void VolumeMeterControl::SetBackgroundColor(const QColor &color)
{
	backgroundColor = color;
	setAttribute(Qt::WA_OpaquePaintEvent, color.isValid() && color.alpha() == 255);
	update();
}

void VolumeMeterControl::RenderPictures(const QSize &size, qreal ratio)
{
	const int w = size.width();
	const int h = size.height();
	const QSize pixels = size * ratio;

	// A see-through separator (the theme's choice) lets the background show, as the gaps
	// between unlit segments do.
	litPicture =
	    QImage(pixels, separatorColor.alpha() == 255 ? QImage::Format_RGB32
							 : QImage::Format_ARGB32_Premultiplied);
	litPicture.setDevicePixelRatio(ratio);
	unlitPicture = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
	unlitPicture.setDevicePixelRatio(ratio);
	unlitPicture.fill(Qt::transparent);

	QLinearGradient gradient(0, 0, w, 0);
	gradient.setColorAt(0.0, gradientStartColor);
	gradient.setColorAt(1.0, gradientEndColor);
	QPainter lit(&litPicture);
	lit.fillRect(0, 0, w, h, gradient);
	lit.setCompositionMode(QPainter::CompositionMode_Source);
	QPainter unlit(&unlitPicture);
	for (int i = 0; i < SegmentCount(w); ++i) {
		lit.fillRect(4 + kSegmentStep * i, 0, 3, h, separatorColor);
		unlit.fillRect(kSegmentStep * i, 0, 4, h, unlitColor);
	}
}

void VolumeMeterControl::paintEvent(QPaintEvent *)
{
	const float level = RefreshDisplayLevel(Now());
	const qreal ratio = devicePixelRatioF();
	if (litPicture.isNull() || litPicture.size() != size() * ratio ||
	    litPicture.devicePixelRatio() != ratio)
		RenderPictures(size(), ratio);

	QPainter painter(this);
	if (testAttribute(Qt::WA_OpaquePaintEvent))
		painter.fillRect(rect(), backgroundColor);
	DrawBar(painter, LitLength(level, width()));
}

// The gradient up to the lit length; the separators of every segment that begins below
// it (the last may reach past it); the unlit faces of the segments after those.
void VolumeMeterControl::DrawBar(QPainter &painter, int length)
{
	const int w = width();
	const int h = height();
	const qreal ratio = litPicture.devicePixelRatio();
	auto copy = [&](const QImage &picture, int from, int to) {
		if (to > from)
			painter.drawImage(QRectF(from, 0, to - from, h), picture,
					  QRectF(from * ratio, 0, (to - from) * ratio, h * ratio));
	};

	const int segments = SegmentCount(w);
	const int litSegments = std::min(segments, (length + kSegmentStep - 1) / kSegmentStep);
	copy(litPicture, 0, length);
	if (litSegments > 0) {
		const int separator = 4 + kSegmentStep * (litSegments - 1);
		copy(litPicture, std::max(separator, length), separator + 3);
	}
	copy(unlitPicture, kSegmentStep * litSegments, kSegmentStep * segments);
}
