#include "RemoteRtcVolume.h"

#include <QPainter>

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
	level = std::clamp(value, 0, kMaxLevel);
	update();
}

void RemoteRtcVolume::OnVolumeMuted(bool mutedNow)
{
	muted = mutedNow;
	update();
}

void RemoteRtcVolume::paintEvent(QPaintEvent *)
{
	QPainter painter(this);
	painter.drawPixmap(0, 0,
			   icons.Pixmap(muted ? kMuteIcon : level, size(), devicePixelRatioF()));
}
