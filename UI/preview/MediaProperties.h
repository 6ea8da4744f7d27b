#pragma once

#include "EngineMetaTypes.h"

#include <QString>
#include <QWidget>

#include <obs.hpp>

class QCheckBox;
class QLabel;
class QPushButton;
class QSlider;
class QTimer;
class ToolButton;

// "hh:mm:ss" of a time in milliseconds; the hours are not limited to two digits.
QString FormatMediaTime(long long ms);

// The properties panel of a media file ("ffmpeg_source"): its name, the play-list button,
// progress with seeking, play and stop, the elapsed and total time, listening here on or
// off, and the play-list's mode. Playing goes through the source's procedures. When a file
// comes to its end (without looping), the panel hands over to the play-list through the
// main window (SourcePanelHost::PlayNextMedia), which plays the next file by the play-list's
// mode; Stop only stops. GUI thread, except the "play_changed" handler.
class MediaProperties : public QWidget
{
	Q_OBJECT

public:
	MediaProperties(QWidget *parent, OBSSceneItem item);
	~MediaProperties() override;

	void InitMediaState();
	// Shows the position without seeking.
	void SetProgress(long long ms);

public slots:
	void OnPlayStatus(bool play);
	void PlayMediaProgress();
	void on_playMediaBtn_clicked();
	void on_stopMediaBtn_clicked();
	void on_mediaSlider_valueChanged(int value);
	void on_playModeBtn_clicked();
	void on_muteAudioBtn_clicked(bool checked);

private:
	void BuildWidgets(const QString &file);
	// The file has ended: the play-list moves on.
	void HandOverToPlayList();
	// The file the source holds, when it is another than the one shown (the play-list
	// puts the next file into the same source): its name and duration.
	void ReadFile();

	OBSSignal playSignal;
	QSlider *mediaSlider = nullptr;
	QPushButton *playMediaBtn = nullptr;
	QPushButton *stopMediaBtn = nullptr;
	QPushButton *playModeBtn = nullptr;
	QLabel *mediaTimeLabel = nullptr;
	QCheckBox *muteAudioBtn = nullptr;
	QTimer *progressTimer = nullptr;
	proc_handler_t *procedures = nullptr;
	OBSSource source;
	QString totalText;
	QLabel *mediaNameLabel = nullptr;
	QString filePath;
	ToolButton *selectMediaBtn = nullptr;
	// The end of the file playing now was handed to the play-list, or the host stopped it:
	// the progress of 0 that follows is no end to hand over.
	bool endHandedOver = false;
};
