#pragma once

#include "EngineMetaTypes.h"

#include <QObject>
#include <QPointer>
#include <QString>

class BasicMainWindow;
class BasicMsgBox;
class QTimer;

// What the main window does when the room or the engine reports about the local user: the
// live state in the title bar, the stop message, the local camera and microphone notices
// with the delayed camera mute, socket trouble, removal from the room, and the controls of
// each output mode (stage and interaction buttons, the audio controls). GUI thread.
class MainWindowReactions : public QObject
{
	Q_OBJECT

public:
	explicit MainWindowReactions(BasicMainWindow *window);
	~MainWindowReactions() override;

	// Hides the camera source at once; the room hears of a mute only after three seconds,
	// of an unmute at once.
	void MuteLocalVideo(bool mute);
	void UpdateUserControls(int mode);

	// Starts the output control's clock at the time the live has already run.
	void OnRoomStart(qint64 startTime);
	void OnRoomStop(int code);
	void OnLocalMuteVideo(bool muted);
	void OnLocalMuteAudio(bool muted);
	void OnRoomExit(int code);
	void OnOpenRoomConnect(bool open);
	void OnRTCConnectStatus(int status);
	// 2: the CDN push keeps failing: the question whether to end the live or retry;
	// 3: it works again: the question closes without ending.
	void OnRtmpConnectStatus(int status);
	bool IsCdnQuestionOpen() const { return !cdnFailedBox.isNull(); }

	// The stage flow of a guest who joins by hand: the call button asks, withdraws or
	// leaves; the master's invitation is a question with a 30-second countdown.
	void OnAddCallClicked();
	void OnLocalInviteRequest();
	void OnRemoteInviteAnswer(const SharedUserPtr &user, bool accept);
	void OnConnectStatusChanged(const SharedUserPtr &user);
	bool IsInvitationOpen() const { return !inviteBox.isNull(); }
	// Toasts at level 4 over the window's pages.
	void ShowTrouble(const char *textKey);

	// Shutdown: the notice timer goes.
	void StopTimers();
	bool IsMuteNoticePending() const;

	// The stop message of an output stop code; null for a normal stop (0).
	static const char *StopCodeText(int code);
	// The stop message with what it concerns: a folder that cannot be written is named.
	static QString StopMessage(int code);

private:
	void OnMuteNoticeTimeout();
	void SetCallButton(const char *textKey, const char *normalIcon, const char *hoverIcon);

	BasicMainWindow *window;
	QPointer<QTimer> muteNoticeTimer;
	QPointer<BasicMsgBox> inviteBox;
	QPointer<BasicMsgBox> cdnFailedBox;
	bool videoMuted = false;
	bool audioMuted = false;
	// The file of the recording running since the live started; empty when none.
	QString recordFile;
};
