#pragma once

#include "EngineMetaTypes.h"

#include <QObject>
#include <QPointer>
#include <QString>

class BasicMsgBox;
class QTimer;
class QWidget;
enum class StreamStopReason;

// What the main window tells the user when the room or the engine reports about the local
// user: the stop message, the question whether to end a failing CDN push, the RTC link's
// toasts, the local camera and microphone notices with the delayed camera mute, socket
// trouble, actions the room never confirmed, removal from the room, and the stage
// invitation of a guest who joins by hand. It hears those events at the hub itself;
// questions are modal over the window, toasts lie over its pages (while the window is hidden
// for screen sharing, both go to the share toolbar that stands in for it: WindowStandIn).
// That the window must close it tells by a signal. GUI thread.
class MainWindowReactions : public QObject
{
	Q_OBJECT

public:
	// window: the message boxes' parent; pages: the toasts' parent.
	MainWindowReactions(QWidget *window, QWidget *pages);
	~MainWindowReactions() override;

	// Hides the camera source at once; the room hears of a mute only after three seconds,
	// of an unmute at once.
	void MuteLocalVideo(bool mute);
	// The mute states shown start again from the local user's record.
	void ResetMuteStates();

	// The stage flow of a guest who joins by hand: the call button asks, withdraws or
	// leaves.
	void RequestStage();
	bool IsCdnQuestionOpen() const { return !cdnFailedBox.isNull(); }
	bool IsInvitationOpen() const { return !inviteBox.isNull(); }

	// Shutdown: the notice timer goes.
	void StopTimers();
	bool IsMuteNoticePending() const;

	// The stop message of an output stop code; null for a normal stop (0).
	static const char *StopCodeText(int code);
	// The stop message of a stop code and the reason the output gave with it: an RTC
	// room's removal or refused publish says more than the connect failure it came with.
	static const char *StopText(int code, StreamStopReason reason);
	// The stop message with what it concerns (the engine's last stop reason; a folder that
	// cannot be written is named).
	static QString StopMessage(int code);

signals:
	// The room removed the user (kicked, or signed in elsewhere): the window closes.
	void CloseRequested();
	// The local camera was muted or opened (whether or not the window shows).
	void LocalVideoMuted(bool muted);

public slots:
	// Hub events.
	void OnRoomStart(bool success, qlonglong startTime);
	void OnRoomStop(int code);
	void OnLocalMuteVideo(bool muted);
	void OnLocalMuteAudio(bool muted);
	void OnRoomExit(int code);
	// 2: the CDN push keeps failing: the question whether to end the live or retry;
	// 3: it works again: the question closes without ending.
	void OnRtmpConnectStatus(int status);
	void OnRTCConnectStatus(int status);
	void OnClientFailed(const QString &message);
	void OnClientDisconnect(const QString &message);
	// The room never confirmed an action of the local user: which one (a name of the
	// texts "RoomNotConfirmed.<action>") and whom it concerned.
	void OnRoomRequestUnconfirmed(const QString &action, const QString &subject);
	void OnLocalConnectResponse();
	// The master invites the local guest: a question with a 30-second countdown.
	void OnLocalInviteRequest();
	void OnLocalConnectFailed();
	void OnRemoteInviteAnswer(const SharedUserPtr &user, bool accept);

private:
	void OnMuteNoticeTimeout();
	void Toast(const char *textKey, int level) const;

	QWidget *window;
	QWidget *pages;
	QPointer<QTimer> muteNoticeTimer;
	QPointer<BasicMsgBox> inviteBox;
	QPointer<BasicMsgBox> cdnFailedBox;
	bool videoMuted = false;
	bool audioMuted = false;
	// The file of the recording running since the live started; empty when none.
	QString recordFile;
};
