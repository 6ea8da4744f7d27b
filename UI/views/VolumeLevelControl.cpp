/*
 * Paints one of ten icons, chosen from the mute flag and the displayed level, and publishes the
 * icon's shape as a property for the overlay.
 */
#include "VolumeLevelControl.h"
#include "OverlayMask.h"

#include <QPainter>
#include <QVariant>

#include <obs.h>

namespace
{

// The mute picture follows the nine level pictures, 0 to 8.
constexpr int kMuteIcon = 9;

} // namespace

VolumeLevelControl::VolumeLevelControl(obs_source_t *source, QWidget *parent)
    : VolumeMeter(source, parent),
      icons(SvgIconSet::Numbered(":res/images/audio/mic_volume_%1.svg", 0, 8)
	    << ":res/images/audio/mic_volume_mute.svg")
{
	// The signal tells only of later changes, so the starting state is read here.
	muted = source && obs_source_muted(source);
	FollowSourceMute();
}

VolumeLevelControl::~VolumeLevelControl()
{
	StopFollowingMute();
}

int VolumeLevelControl::LevelIcon(float level)
{
	// For example, -18 dB passes -40, -30 and -20 and stops below -16 with icon 4.
	static const float upperBounds[] = {-40.0f, -30.0f, -20.0f, -16.0f, -9.0f, -5.0f, -0.5f};
	if (level <= -50.0f)
		return 0;
	int icon = 1;
	for (float bound : upperBounds) {
		if (level < bound)
			return icon;
		++icon;
	}
	return icon;
}

void VolumeLevelControl::OnVolumeMuted(bool mutedNow)
{
	muted = mutedNow;
}

void VolumeLevelControl::paintEvent(QPaintEvent *)
{
	const float level = RefreshDisplayLevel(Now());
	const int icon = muted ? kMuteIcon : LevelIcon(level);
	// Meters repaint on every timer tick, so the shape is rebuilt only for a new icon or size.
	if (icon != shapedIcon || size() != shapedSize) {
		shapedIcon = icon;
		shapedSize = size();
		setProperty(OverlayMask::kShape,
			    QVariant::fromValue(icons.Shape(icon, size(), devicePixelRatioF())));
	}
	QPainter painter(this);
	painter.drawPixmap(0, 0, icons.Pixmap(icon, size(), devicePixelRatioF()));
}
