/*
 * Shows and controls the media source of one scene item in a property panel: file name, seek
 * slider, play, stop, time, listening and play mode. The constructor builds the widgets, reads the
 * source's state and then binds the slots. While the source plays, a one-second timer polls its
 * position, and position 0 without "loop" is treated as the end of the file and handed to the
 * host's play-list. The flag endHandedOver keeps that to one hand-over per start, and also keeps
 * the Stop button from counting as an end.
 */
#include "MediaProperties.h"
#include "MediaSourceCalls.h"
#include "PlayModeButton.h"
#include "OBSApp.h"
#include "PanelWindowCalls.h"
#include "PropertyPanelHelpers.h"
#include "RoomClient.h"
#include "SliderAbsoluteSetStyle.h"
#include "SourcePanelHost.h"
#include "ToolButton.h"
#include "WidgetHelpers.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <QVBoxLayout>

#include <enginekit/EngineSourceIds.h>

namespace
{

const int kProgressInterval = 1000;

QPushButton *SmallButton(QWidget *parent, const char *name)
{
	auto *button = new QPushButton(parent);
	button->setObjectName(name);
	button->setFixedSize(24, 24);
	button->setCursor(Qt::PointingHandCursor);
	return button;
}

} // namespace

// Whole seconds, rounded down: 3725400 ms gives 1 hour, 125400 / 60000 = 2 minutes and 5400 / 1000
// = 5 seconds, so "01:02:05". Hours are padded to two digits but not cut, so 100 hours shows
// three.
QString FormatMediaTime(long long ms)
{
	const long long hours = ms / 3600000;
	const long long minutes = (ms % 3600000) / 60000;
	const long long seconds = (ms % 60000) / 1000;
	return QString("%1:%2:%3")
	    .arg(hours, 2, 10, QChar('0'))
	    .arg(minutes, 2, 10, QChar('0'))
	    .arg(seconds, 2, 10, QChar('0'));
}

MediaProperties::MediaProperties(QWidget *parent, OBSSceneItem item)
    : QWidget(parent), source(obs_sceneitem_get_source(item))
{
	setObjectName("MediaProperties");
	// Borrowed from the source, so it may be used only as long as the source is held.
	procedures = obs_source_get_proc_handler(source);
	// Only the media source declares "play_changed".
	if (IsSourceKind(source, EngineSourceIds::Media))
		playSignal.Connect(obs_source_get_signal_handler(source), "play_changed",
				   MediaPlayChangedToWidget<MediaProperties>, this);

	OBSDataAutoRelease settings = obs_source_get_settings(source);
	filePath = QString::fromUtf8(obs_data_get_string(settings, "local_file"));
	BuildWidgets(filePath);
	// Ticked means not heard on this computer; setChecked does not emit clicked, so showing the
	// state does not change it.
	muteAudioBtn->setChecked(obs_source_get_monitoring_type(source) !=
				 OBS_MONITORING_TYPE_MONITOR_AND_OUTPUT);
	SourcePanelHost *host = GetSourcePanelHost();
	ShowPlayMode(playModeBtn, host ? host->GetMediaPlayMode() : 0);

	progressTimer = new QTimer(this);
	progressTimer->setInterval(kProgressInterval);
	connect(progressTimer, &QTimer::timeout, this, &MediaProperties::PlayMediaProgress);
	// After the timer is made, because a source already set to play goes through OnPlayStatus,
	// which starts it.
	InitMediaState();
	connect(selectMediaBtn, &QAbstractButton::clicked, this,
		[]() {
			CallPanelHostLater(PanelMainWindow(),
					   [](SourcePanelHost &host) { host.OnOpenMediaManager(); });
		});
	// Finds the children by object name, so each on_<name>_<signal> slot depends on the name given
	// in BuildWidgets. The select button has no such slot and is connected by hand above.
	QMetaObject::connectSlotsByName(this);

	// Opening the panel is enough to lock the item in this scene; closing it does not unlock it.
	if (RoomClient::LiveScene() == LiveSceneTopClass)
		obs_sceneitem_set_locked(item, true);
}

MediaProperties::~MediaProperties()
{
	// Ends the reports before the widgets they would update are destroyed. For a source of another
	// kind nothing was connected, and this does nothing.
	playSignal.Disconnect();
}

// Lays out the name on top and a grid below: the select button spans rows 0 and 1 of column 0, the
// slider and the control row share column 1. The file decides the select button's text and whether
// the playback controls show.
void MediaProperties::BuildWidgets(const QString &file)
{
	auto *layout = new QVBoxLayout(this);
	layout->setSpacing(5);
	layout->setContentsMargins(16, 16, 16, 8);
	mediaNameLabel = new QLabel(FileNamePart(file), this);
	mediaNameLabel->setObjectName("mediaNameLabel");
	layout->addWidget(mediaNameLabel, 0, Qt::AlignHCenter);

	auto *controlWidget = new QWidget(this);
	controlWidget->setObjectName("controlWidget");
	auto *grid = new QGridLayout(controlWidget);
	grid->setObjectName("controlLayout");
	grid->setHorizontalSpacing(16);
	grid->setVerticalSpacing(6);
	grid->setContentsMargins(0, 0, 0, 0);
	grid->setColumnStretch(0, 0);
	grid->setColumnStretch(1, 1);
	// Height the panel is given beyond its rows stays below them.
	grid->setRowStretch(2, 1);
	layout->addWidget(controlWidget, 1);

	selectMediaBtn = new ToolButton(controlWidget);
	selectMediaBtn->setObjectName("selectMediaBtn");
	selectMediaBtn->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
	selectMediaBtn->setFixedSize(96, 72);
	selectMediaBtn->setIconSize(QSize(32, 32));
	selectMediaBtn->setCursor(Qt::PointingHandCursor);
	selectMediaBtn->SetIcons(":/res/images/source/icon_select_media_normal.svg",
				 ":/res/images/source/icon_select_media_hover.svg");
	selectMediaBtn->setText(file.isEmpty() ? QTStr("Basic.MediaProperties.AddMeida")
					       : QTStr("Basic.MediaProperties.SelectMedia"));
	grid->addWidget(selectMediaBtn, 0, 0, 2, 1);

	mediaSlider = new QSlider(Qt::Horizontal, controlWidget);
	mediaSlider->setObjectName("mediaSlider");
	mediaSlider->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
	SliderAbsoluteSetStyle::Apply(mediaSlider);
	mediaSlider->setMinimumSize(400, 34);
	// Values are milliseconds, so one page is a second.
	mediaSlider->setPageStep(1000);
	IgnoreWheel(mediaSlider);
	grid->addWidget(mediaSlider, 0, 1);

	auto *subControlWidget = new QWidget(controlWidget);
	subControlWidget->setObjectName("subControlWidget");
	auto *row = new QHBoxLayout(subControlWidget);
	row->setSpacing(16);
	row->setContentsMargins(0, 0, 0, 0);
	playMediaBtn = SmallButton(subControlWidget, "playMediaBtn");
	// The button flips before clicked is emitted, which lets the slot read the wanted state from
	// it.
	playMediaBtn->setCheckable(true);
	stopMediaBtn = SmallButton(subControlWidget, "stopMediaBtn");
	mediaTimeLabel = new QLabel("00:00:00 / 00:00:00", subControlWidget);
	mediaTimeLabel->setObjectName("mediaTimeLabel");
	muteAudioBtn = new QCheckBox(QTStr("Basic.MediaProperties.MuteAudio"), subControlWidget);
	muteAudioBtn->setObjectName("muteAudioBtn");
	muteAudioBtn->setMinimumSize(60, 20);
	playModeBtn = SmallButton(subControlWidget, "playModeBtn");
	row->addWidget(playMediaBtn);
	row->addWidget(stopMediaBtn);
	row->addWidget(mediaTimeLabel);
	row->addStretch();
	row->addWidget(muteAudioBtn);
	row->addWidget(playModeBtn);
	grid->addWidget(subControlWidget, 1, 1);

	// Without a file there is nothing to play or seek, so only the select button stays. An
	// explicit hide also holds when the panel itself is shown later.
	if (file.isEmpty()) {
		for (QWidget *shown : std::initializer_list<QWidget *>{
			 mediaNameLabel, mediaSlider, playMediaBtn, stopMediaBtn, mediaTimeLabel,
			 muteAudioBtn, playModeBtn})
			shown->hide();
	}
}

void MediaProperties::InitMediaState()
{
	long long start = 0;
	const long long duration = MediaDuration(procedures, start);
	{
		// Changing the range may clamp the value and emit valueChanged, which must not end up as a
		// seek.
		const QSignalBlocker blocker(mediaSlider);
		mediaSlider->setRange(int(start), int(duration));
		mediaSlider->setPageStep(1000);
	}
	totalText = FormatMediaTime(duration);
	mediaTimeLabel->setText(FormatMediaTime(start) + " / " + totalText);

	// The range has to be set by now, or the slider would clamp the position to its old limits.
	SetProgress(MediaProgress(procedures));

	OBSDataAutoRelease settings = obs_source_get_settings(source);
	if (obs_data_get_bool(settings, "isPlay")) {
		MediaPlay(procedures, true);
		// Opened on a file that plays already, which reports no change: shown playing,
		// with its Stop button.
		OnPlayStatus(true);
	}
}

void MediaProperties::SetProgress(long long ms)
{
	{
		// Without the blocker every tick of the timer would seek the source to the position just
		// read from it.
		const QSignalBlocker blocker(mediaSlider);
		mediaSlider->setValue(int(ms));
	}
	mediaTimeLabel->setText(FormatMediaTime(ms) + " / " + totalText);
}

void MediaProperties::OnPlayStatus(bool play)
{
	// The source reports the end of a file as a stop, which may come before the timer's
	// next look at the progress: that last look is taken now, so the end is not missed.
	if (!play && progressTimer->isActive())
		PlayMediaProgress();
	playMediaBtn->setChecked(play);
	// Stop is offered only while a file plays; with no file it stays hidden like the other
	// controls.
	stopMediaBtn->setVisible(play && !filePath.isEmpty());
	if (play) {
		// A new start arms the end check again, so the end of this file can be handed over.
		endHandedOver = false;
		ReadFile();
		progressTimer->start(kProgressInterval);
	} else {
		progressTimer->stop();
	}
}

// The play-list can put another file into the same source. The name, total time and range are then
// read anew; with an unchanged path they stay as shown.
void MediaProperties::ReadFile()
{
	OBSDataAutoRelease settings = obs_source_get_settings(source);
	const QString file = QString::fromUtf8(obs_data_get_string(settings, "local_file"));
	if (file == filePath)
		return;
	filePath = file;
	mediaNameLabel->setText(FileNamePart(file));
	long long start = 0;
	const long long duration = MediaDuration(procedures, start);
	totalText = FormatMediaTime(duration);
	// Blocks the slider until the method returns: a position beyond the new, shorter range is
	// clamped, and that must not seek the file just started.
	const QSignalBlocker blocker(mediaSlider);
	mediaSlider->setRange(int(start), int(duration));
}

void MediaProperties::on_playMediaBtn_clicked()
{
	const bool play = playMediaBtn->isChecked();
	if (SourcePanelHost *host = GetSourcePanelHost())
		host->OnMediaPlayStatus(play);
	MediaPlay(procedures, play);
	// Arms the end check and the timer at once, without waiting for the source's report. A pause
	// changes neither here; the timer stops when the source reports it.
	if (play) {
		endHandedOver = false;
		progressTimer->start(kProgressInterval);
	}
}

void MediaProperties::on_stopMediaBtn_clicked()
{
	// Stop stops: the play-list moves on at the end of a file, not here.
	endHandedOver = true;
	// Stopped before the source is, so the stop it reports finds the timer inactive and
	// OnPlayStatus takes no last look at the progress.
	progressTimer->stop();
	MediaStop(procedures);
	SetProgress(0);
	MediaPlay(procedures, false);
}

void MediaProperties::PlayMediaProgress()
{
	const long long progress = MediaProgress(procedures);
	SetProgress(progress);
	OBSDataAutoRelease settings = obs_source_get_settings(source);
	// Three cases end here: the file is still under way (say 42000 ms), the source loops and
	// passes 0 by itself, or this end was already dealt with. Only a first 0 without "loop" goes
	// on to the play-list.
	if (progress != 0 || obs_data_get_bool(settings, "loop") || endHandedOver)
		return;
	SetProgress(0);
	MediaPlay(procedures, false);
	HandOverToPlayList();
}

void MediaProperties::HandOverToPlayList()
{
	// Once per file played: the stop that follows the hand-over is not another end.
	endHandedOver = true;
	if (SourcePanelHost *host = GetSourcePanelHost())
		host->PlayNextMedia();
}

void MediaProperties::on_mediaSlider_valueChanged(int value)
{
	// Only the user's moves arrive here, since the code's own slider updates are blocked.
	MediaSeek(procedures, value);
}

void MediaProperties::on_muteAudioBtn_clicked(bool checked)
{
	// Switches listening on this computer only; with either type the sound still goes to the
	// output.
	obs_source_set_monitoring_type(source, checked ? OBS_MONITORING_TYPE_NONE
						       : OBS_MONITORING_TYPE_MONITOR_AND_OUTPUT);
}

void MediaProperties::on_playModeBtn_clicked()
{
	// The handler is passed along with the button, so the step can reach the source as well as the
	// icon.
	StepPlayMode(playModeBtn, procedures);
}
