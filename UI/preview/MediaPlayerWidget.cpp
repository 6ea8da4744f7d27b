/*
 * Plays, pauses and seeks the source of one scene item through its procedure handler and shows its
 * position. The source's "play_changed" signal leads to OnPlayStatus, which sets the buttons and
 * starts or stops a one-second timer. Each tick reads the position; 0 on a source that does not
 * loop counts as the end of the file, and the host is asked for the next one. Clicks go to the
 * host and the source. Slider changes made by code are signal-blocked, because an unblocked one
 * would seek.
 */
#include "MediaPlayerWidget.h"
#include "MediaProperties.h"
#include "MediaSourceCalls.h"
#include "PlayModeButton.h"
#include "OBSApp.h"
#include "OverlayMask.h"
#include "PanelWindowCalls.h"
#include "SliderAbsoluteSetStyle.h"
#include "SourcePanelHost.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QSlider>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace
{

const int kProgressInterval = 1000;
const int kTimeMinWidth = 401;
const QSize kControlMinSize(298, 168);

// The object name matters beyond styling: connectSlotsByName finds the button by it.
QToolButton *BarButton(QWidget *parent, const char *name)
{
	auto *button = new QToolButton(parent);
	button->setObjectName(name);
	button->setMinimumSize(28, 28);
	button->setCursor(Qt::PointingHandCursor);
	return button;
}

} // namespace

QWidget *MediaPlayerWidget::Create(OBSSceneItem item, QWidget *parent)
{
	return new MediaPlayerWidget(parent, item);
}

MediaPlayerWidget::MediaPlayerWidget(QWidget *parent, OBSSceneItem item_)
    : QWidget(parent), mainWindow(PanelMainWindow()), source(obs_sceneitem_get_source(item_)),
      item(item_)
{
	setObjectName("mediaPlayerWidget");
	setAttribute(Qt::WA_StyledBackground);
	// Borrowed from the source; it stays valid because the source member holds a reference.
	procedures = obs_source_get_proc_handler(source);
	playSignal.Connect(obs_source_get_signal_handler(source), "play_changed",
			   MediaPlayChangedToWidget<MediaPlayerWidget>, this);
	BuildWidgets();
	// Ticked means not heard here. Any monitoring type other than monitor-and-output shows as
	// ticked. setChecked does not emit clicked, so the source is left as it is.
	muteAudioBtn->setChecked(obs_source_get_monitoring_type(source) !=
				 OBS_MONITORING_TYPE_MONITOR_AND_OUTPUT);
	SourcePanelHost *host = GetSourcePanelHost();
	ShowPlayMode(playModeBtn, host ? host->GetMediaPlayMode() : 0);
	timeLabel->setVisible(width() >= kTimeMinWidth);

	progressTimer = new QTimer(this);
	connect(progressTimer, &QTimer::timeout, this, &MediaPlayerWidget::PlayMediaProgress);
	// Needs the timer and the widgets to exist, since it may call OnPlayStatus, which starts the
	// timer.
	InitProgress();
	// Binds the on_<object name>_<signal> slots to the children built above. Renaming a widget or
	// its slot alone breaks the connection without a compile error.
	QMetaObject::connectSlotsByName(this);
}

MediaPlayerWidget::~MediaPlayerWidget()
{
	// Done by hand because playSignal is declared before source and so is destroyed after it; by
	// then the signal handler could be gone with the source.
	playSignal.Disconnect();
}

void MediaPlayerWidget::BuildWidgets()
{
	startPlayBtn = new QPushButton(this);
	startPlayBtn->setObjectName("startPlayBtn");
	startPlayBtn->setFixedSize(80, 80);
	startPlayBtn->setCursor(Qt::PointingHandCursor);

	controlFrame = new QFrame(this);
	controlFrame->setObjectName("controlFrame");
	controlFrame->setFixedHeight(50);
	// Over the local view the bar shows whole, its ground included (OverlayMask).
	controlFrame->setProperty(OverlayMask::kWholeBox, true);

	auto *layout = new QVBoxLayout(this);
	layout->setContentsMargins(0, 0, 0, 0);
	layout->setSpacing(0);
	// This stretch and the one below the button centre it in the space above the bar.
	layout->addStretch();
	layout->addWidget(startPlayBtn, 0, Qt::AlignCenter);
	layout->addStretch();
	layout->addWidget(controlFrame);

	mediaSlider = new QSlider(Qt::Horizontal, controlFrame);
	mediaSlider->setObjectName("mediaSlider");
	mediaSlider->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
	SliderAbsoluteSetStyle::Apply(mediaSlider);
	// Slider values are milliseconds, so a page step is one second.
	mediaSlider->setPageStep(1000);

	auto *bar = new QWidget(controlFrame);
	bar->setObjectName("controlBar");
	playMediaBtn = BarButton(bar, "playMediaBtn");
	// A checkable button flips before it emits clicked, so the slot reads the state the user asked
	// for.
	playMediaBtn->setCheckable(true);
	timeLabel = new QLabel("00:00:00/00:00:00", bar);
	timeLabel->setObjectName("timeLabel");
	muteAudioBtn = new QCheckBox(QTStr("Basic.MediaPlayerWidget.MuteAudio"), bar);
	muteAudioBtn->setObjectName("muteAudioBtn");
	muteAudioBtn->setMinimumSize(104, 20);
	muteAudioBtn->setCursor(Qt::PointingHandCursor);
	playModeBtn = BarButton(bar, "playModeBtn");
	closeMediaBtn = BarButton(bar, "closeMediaBtn");

	auto *barLayout = new QHBoxLayout(bar);
	barLayout->setSpacing(12);
	barLayout->setContentsMargins(8, 0, 8, 0);
	barLayout->addWidget(playMediaBtn);
	barLayout->addWidget(timeLabel);
	barLayout->addStretch();
	barLayout->addWidget(muteAudioBtn);
	barLayout->addWidget(playModeBtn);
	barLayout->addWidget(closeMediaBtn);

	auto *frameLayout = new QVBoxLayout(controlFrame);
	frameLayout->setSpacing(0);
	frameLayout->setContentsMargins(0, 0, 0, 0);
	frameLayout->addWidget(mediaSlider);
	frameLayout->addWidget(bar, 1);
}

void MediaPlayerWidget::InitProgress()
{
	OBSDataAutoRelease settings = obs_source_get_settings(source);
	shownFile = QString::fromUtf8(obs_data_get_string(settings, "local_file"));
	long long start = 0;
	const long long duration = MediaDuration(procedures, start);
	totalText = FormatMediaTime(duration);
	timeLabel->setText(FormatMediaTime(start) + "/" + totalText);
	{
		// setRange can clamp the value and emit valueChanged. The int range holds about 596 hours
		// of milliseconds.
		const QSignalBlocker blocker(mediaSlider);
		mediaSlider->setRange(int(start), int(duration));
		mediaSlider->setPageStep(1000);
	}
	// Comes after the range, or the slider would clamp the position to its old limits.
	SetProgress(MediaProgress(procedures));

	if (obs_data_get_bool(settings, "isPlay")) {
		MediaPlay(procedures, true);
		// A source that already plays reports no change, so the bar takes the state as
		// it is; a file that cannot play reports the stop that follows.
		OnPlayStatus(true);
	}
}

// Runs at each reported start. The same file with a known duration is left alone; a new path, or a
// maximum still at 0, has the duration read again.
void MediaPlayerWidget::ReadDuration()
{
	OBSDataAutoRelease settings = obs_source_get_settings(source);
	const QString file = QString::fromUtf8(obs_data_get_string(settings, "local_file"));
	// A file that took long to open showed no duration yet either.
	if (file == shownFile && mediaSlider->maximum() > 0)
		return;
	shownFile = file;
	long long start = 0;
	const long long duration = MediaDuration(procedures, start);
	totalText = FormatMediaTime(duration);
	const QSignalBlocker blocker(mediaSlider);
	mediaSlider->setRange(int(start), int(duration));
}

void MediaPlayerWidget::SetProgress(long long ms)
{
	{
		const QSignalBlocker blocker(mediaSlider);
		mediaSlider->setValue(int(ms));
	}
	timeLabel->setText(FormatMediaTime(ms) + "/" + totalText);
}

void MediaPlayerWidget::OnPlayStatus(bool play)
{
	// The source reports the end of a file as a stop, which may come before the timer's
	// next look at the progress: that look is taken now, so the end is not missed.
	if (!play && progressTimer->isActive())
		PlayMediaProgress();
	// From here the buttons only mirror the reported state; setVisible and setChecked emit no
	// clicked, so nothing goes back to the source.
	startPlayBtn->setVisible(!play);
	playMediaBtn->setChecked(play);
	if (play) {
		ReadDuration();
		progressTimer->start(kProgressInterval);
	} else {
		progressTimer->stop();
	}
}

void MediaPlayerWidget::PlayMediaProgress()
{
	// A pause in mid-file, say at 42000 ms, only updates the display. At 0 without "loop" the
	// timer is stopped first, so the stop reported by the call below finds it inactive and takes
	// no further look.
	const long long progress = MediaProgress(procedures);
	SetProgress(progress);
	OBSDataAutoRelease settings = obs_source_get_settings(source);
	// The source reports 0 only once the file has ended (never while it opens).
	if (progress != 0 || obs_data_get_bool(settings, "loop"))
		return;
	// Once per end: the stop that follows is not another one.
	progressTimer->stop();
	SetProgress(0);
	MediaPlay(procedures, false);
	if (SourcePanelHost *host = GetSourcePanelHost())
		host->PlayNextMedia();
}

void MediaPlayerWidget::on_playMediaBtn_clicked()
{
	const bool play = playMediaBtn->isChecked();
	// The host hears of the user's choice before the source is switched.
	CallPanelHost(mainWindow, [play](SourcePanelHost &host) { host.OnMediaPlayStatus(play); });
	MediaPlay(procedures, play);
}

void MediaPlayerWidget::on_startPlayBtn_clicked()
{
	// setChecked emits no clicked, so the slot is called directly; it then reads the button as
	// checked and plays.
	playMediaBtn->setChecked(true);
	on_playMediaBtn_clicked();
}

void MediaPlayerWidget::on_closeMediaBtn_clicked()
{
	CallPanelHost(mainWindow, [](SourcePanelHost &host) { host.OnMediaPlayStatus(false); });
	obs_sceneitem_remove(item);
}

void MediaPlayerWidget::on_mediaSlider_valueChanged(int value)
{
	// Reached by the user's moves only, as SetProgress and the range changes block the slider's
	// signals.
	MediaSeek(procedures, value);
}

void MediaPlayerWidget::on_muteAudioBtn_clicked(bool checked)
{
	muteAudioBtn->setEnabled(false);
	// Affects listening on this computer only; the source stays in the output mix with either
	// type.
	obs_source_set_monitoring_type(source, checked ? OBS_MONITORING_TYPE_NONE
						       : OBS_MONITORING_TYPE_MONITOR_AND_OUTPUT);
	muteAudioBtn->setEnabled(true);
}

void MediaPlayerWidget::on_playModeBtn_clicked()
{
	StepPlayMode(playModeBtn, procedures);
}

void MediaPlayerWidget::resizeEvent(QResizeEvent *event)
{
	const QSize size = event->size();
	// The label sits inside the bar, so both limits apply to it: at 350 x 200 the bar shows
	// without the time, at 450 x 160 neither shows. The start button does not depend on the size.
	timeLabel->setVisible(size.width() >= kTimeMinWidth);
	controlFrame->setVisible(size.width() >= kControlMinSize.width() &&
				 size.height() >= kControlMinSize.height());
	QWidget::resizeEvent(event);
}
