#pragma once

#include <QDialog>

#include <enginekit/LiveEngineUser.h>

namespace Ui
{
class ConnectModeDialog;
}

// The host's stage connection while live: open or close it for the room (participants
// join with their microphone, or with microphone and camera) and choose how the stage's
// tiles are laid out in the main window. Opening and closing are asked of the room client;
// the dialog changes its own state only when the room acknowledges ("OnOpenRoomConnect").
// A layout choice goes to the main window at once (VideoLayoutChosen, connected directly,
// so the tiles are laid out before the click returns). The main window keeps the dialog
// and runs it modally on each "AVConnect" click. GUI thread.
class ConnectModeDialog : public QDialog
{
	Q_OBJECT

public:
	// The mode group's ids, the room's connection types.
	enum ConnectMode { AudioConnection = 0, VideoConnection = 1 };

	explicit ConnectModeDialog(QWidget *parent);
	~ConnectModeDialog() override;

	bool IsOpen() const;
	int ConnectedCount() const { return connectedCount; }

signals:
	// The stage's tile layout: a StageViewLayout id (0 the strip with the preview, 2 the
	// grid), the value the main window's OnAdjustVideoView takes.
	void VideoLayoutChosen(int layout);

public slots:
	void on_connectBtn_clicked();
	// Hub events.
	void OnOpenRoomConnect(bool open);
	void OnRoomStop(int code);
	void OnAddRtcUser(SharedUserPtr liveUser);
	void OnRemoveRtcUser(SharedUserPtr liveUser);
	void OnClearRtcUsers();

private:
	void OnModeClicked(int id);
	void OnLayoutClicked(int id);
	// The count of the room client's users on the stage, shown.
	void CountStageUsers();
	void ShowConnectedCount();

	Ui::ConnectModeDialog *ui;
	int connectedCount = 0;
};
