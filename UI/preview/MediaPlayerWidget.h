#pragma once

#include "EngineMetaTypes.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <obs.hpp>

class QCheckBox;
class QFrame;
class QLabel;
class QPushButton;
class QSlider;
class QTimer;
class QToolButton;

// The player bar laid over the local view in class mode while the scene holds a media
// item: a large start button in the middle and, along the bottom, the seek slider, play
// and pause, the elapsed and total time, listening here, the play-list's mode and a close
// button that removes the item. The end of a file (progress 0 without "loop") is handed
// to the play-list through the main window (SourcePanelHost::PlayNextMedia). The time
// hides below 401 pixels of width, the bottom bar below 298 x 168. GUI thread, except the
// "play_changed" handler.
class MediaPlayerWidget : public QWidget
{
	Q_OBJECT

public:
	MediaPlayerWidget(QWidget *parent, OBSSceneItem item);
	~MediaPlayerWidget() override;

	// For LocalVideoView::SetMediaPlayerFactory.
	static QWidget *Create(OBSSceneItem item, QWidget *parent);

	OBSSceneItem GetItem() const { return item; }

public slots:
	void OnPlayStatus(bool play);
	void PlayMediaProgress();
	void on_playMediaBtn_clicked();
	void on_startPlayBtn_clicked();
	void on_closeMediaBtn_clicked();
	void on_mediaSlider_valueChanged(int value);
	void on_playModeBtn_clicked();
	void on_muteAudioBtn_clicked(bool checked);

protected:
	void resizeEvent(QResizeEvent *event) override;

private:
	void BuildWidgets();
	void InitProgress();
	// The duration of the file the source holds, when it is another than the one shown
	// (the play-list puts the next file into the same source) or was not known yet.
	void ReadDuration();
	// Shows the position without seeking.
	void SetProgress(long long ms);

	QPointer<QWidget> mainWindow;
	OBSSignal playSignal;
	QPushButton *startPlayBtn = nullptr;
	QFrame *controlFrame = nullptr;
	QSlider *mediaSlider = nullptr;
	QToolButton *playMediaBtn = nullptr;
	QToolButton *closeMediaBtn = nullptr;
	QToolButton *playModeBtn = nullptr;
	QCheckBox *muteAudioBtn = nullptr;
	QLabel *timeLabel = nullptr;
	QTimer *progressTimer = nullptr;
	proc_handler_t *procedures = nullptr;
	OBSSource source;
	OBSSceneItem item;
	QString totalText;
	QString shownFile;
};
