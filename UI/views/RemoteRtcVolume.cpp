/*
 * Picks one icon from the level and the mute state, paints it, and publishes its outline as a
 * widget property. The property must follow each change of icon or size, so the setters and
 * resizeEvent both refresh it.
 */
#include "RemoteRtcVolume.h"
#include "OverlayMask.h"

#include <QPainter>
#include <QVariant>

#include <algorithm>

namespace
{

constexpr int kMaxLevel = 9;
constexpr int kMuteIcon = kMaxLevel + 1;

} // namespace

RemoteRtcVolume::RemoteRtcVolume(QWidget *parent)
    : QWidget(parent),
      icons(SvgIconSet::Numbered(":res/images/audio/mic_volume_%1.svg", 0, kMaxLevel)
	    << ":res/images/audio/mic_volume_mute.svg")
{
}

void RemoteRtcVolume::SetLevel(int value)
{
	// Compares icons, not levels: while muted the index stays 10, so new levels are stored without
	// rebuilding the shape.
	const int shown = IconIndex();
	level = std::clamp(value, 0, kMaxLevel);
	if (IconIndex() != shown)
		UpdateShape();
	update();
}

void RemoteRtcVolume::OnVolumeMuted(bool mutedNow)
{
	muted = mutedNow;
	UpdateShape();
	update();
}

int RemoteRtcVolume::IconIndex() const
{
	return muted ? kMuteIcon : level;
}

void RemoteRtcVolume::UpdateShape()
{
	setProperty(OverlayMask::kShape,
		    QVariant::fromValue(icons.Shape(IconIndex(), size(), devicePixelRatioF())));
}

void RemoteRtcVolume::resizeEvent(QResizeEvent *event)
{
	QWidget::resizeEvent(event);
	UpdateShape();
}

void RemoteRtcVolume::paintEvent(QPaintEvent *)
{
	QPainter painter(this);
	painter.drawPixmap(0, 0, icons.Pixmap(IconIndex(), size(), devicePixelRatioF()));
}
