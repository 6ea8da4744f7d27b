/*
 * Draws a microphone button with a live level picture and toggles the source's mute when clicked.
 * Mouse handlers and mute notifications set mouseState and muted, and paintEvent turns the two
 * into an icon index. The button pictures are cached per icon and dropped when the size, the pixel
 * ratio or the round background changes.
 */
#include "InputVolumeButton.h"
#include "AudioCalls.h"

#include <QMouseEvent>
#include <QPainter>

#include <obs.h>

InputVolumeButton::InputVolumeButton(obs_source_t *source, QWidget *parent)
    : VolumeMeter(source, parent),
      buttonIcons(
	  {":res/images/audio/mic_unmute_normal.svg", ":res/images/audio/mic_unmute_active.svg",
	   ":res/images/audio/mic_unmute_active.svg", ":res/images/audio/mic_mute_normal.svg",
	   ":res/images/audio/mic_mute_active.svg", ":res/images/audio/mic_mute_active.svg"}),
      levelIcons(SvgIconSet::Numbered(":res/images/audio/mic_level_%1.svg", 0, 5))
{
	muted = source && obs_source_muted(source);
	FollowSourceMute();
	setCursor(Qt::PointingHandCursor);
}

InputVolumeButton::~InputVolumeButton()
{
	StopFollowingMute();
}

int InputVolumeButton::LevelIcon(float level)
{
	// The steps are uneven, with finer ones near full level. The upper bounds are exclusive: -35
	// gives 1, while exactly -20 gives 3.
	if (level <= -50.0f)
		return 0;
	if (level < -30.0f)
		return 1;
	if (level < -20.0f)
		return 2;
	if (level < -9.0f)
		return 3;
	if (level < -0.5f)
		return 4;
	return 5;
}

void InputVolumeButton::SetRoundBackground(bool on)
{
	roundBackground = on;
	// An invalid size never equals the widget's, so the next ButtonPicture call drops every cached
	// picture.
	pictureSize = QSize();
	update();
}

void InputVolumeButton::SetRoundColor(const QColor &color)
{
	roundColor = color;
	pictureSize = QSize();
	update();
}

void InputVolumeButton::OnVolumeMuted(bool mutedNow)
{
	muted = mutedNow;
}

void InputVolumeButton::enterEvent(QEvent *event)
{
	mouseState = Hover;
	VolumeMeter::enterEvent(event);
}

void InputVolumeButton::leaveEvent(QEvent *event)
{
	mouseState = Normal;
	VolumeMeter::leaveEvent(event);
}

void InputVolumeButton::mousePressEvent(QMouseEvent *event)
{
	mouseState = Pressed;
	event->accept();
}

void InputVolumeButton::mouseReleaseEvent(QMouseEvent *event)
{
	mouseState = Hover;
	event->accept();
	// Without a microphone there is nothing to mute.
	if (!GetSource())
		return;
	// The flag takes the state the request left the source in.
	RequestMicrophoneMute(GetSource(), !muted);
	muted = obs_source_muted(GetSource());
}

QRect InputVolumeButton::IconRect() const
{
	// Leaves a rim of the circle around the icon: a 40 x 40 button gets a 27 x 27 icon at (6, 6),
	// against 36 x 35 at (2, 2) without the circle.
	if (roundBackground)
		return rect().adjusted(6, 6, -7, -7);
	return rect().adjusted(2, 2, -2, -3);
}

const QPixmap &InputVolumeButton::ButtonPicture(int icon)
{
	const qreal ratio = devicePixelRatioF();
	if (pictureSize != size() || pictureRatio != ratio) {
		pictureSize = size();
		pictureRatio = ratio;
		for (QPixmap &picture : buttonPictures)
			picture = QPixmap();
	}
	QPixmap &picture = buttonPictures[icon];
	if (picture.isNull()) {
		// Allocated in device pixels but painted in logical ones once the ratio is set, so the
		// icon stays sharp on scaled screens.
		picture = QPixmap(size() * ratio);
		picture.setDevicePixelRatio(ratio);
		picture.fill(Qt::transparent);
		QPainter painter(&picture);
		if (roundBackground) {
			const QRect r = rect();
			painter.setRenderHint(QPainter::Antialiasing);
			painter.setPen(Qt::NoPen);
			painter.setBrush(roundColor);
			painter.drawEllipse(r.center() + QPoint(1, 0), r.width() / 2 - 1,
					    r.height() / 2 - 1);
		}
		buttonIcons.Render(icon, painter, IconRect());
	}
	return picture;
}

void InputVolumeButton::paintEvent(QPaintEvent *)
{
	// Refreshed while muted too, although the level picture is drawn only when unmuted.
	const float level = RefreshDisplayLevel(Now());
	// buttonIcons holds three unmuted pictures followed by three muted ones, so muted shifts the
	// index by 3.
	const int icon = (muted ? 3 : 0) + mouseState;

	QPainter painter(this);
	painter.drawPixmap(0, 0, ButtonPicture(icon));
	if (!muted) {
		const QRect r = IconRect();
		painter.drawPixmap(r.topLeft(), levelIcons.Pixmap(LevelIcon(level), r.size(),
								  devicePixelRatioF()));
	}
}
