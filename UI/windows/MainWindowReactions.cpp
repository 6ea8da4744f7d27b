/*
 * Answers engine and room events with toasts and message boxes, and passes the user's decisions
 * back to the room client. The constructor subscribes to the events by name. Some state spans
 * several events: the recording's path is taken at start and used up at stop, the last mute states
 * decide whether a toast is due, and the two open question boxes are remembered so that a later
 * event can close them while their exec() is still running.
 */
#include "MainWindowReactions.h"
#include "BasicMsgBox.h"
#include "BasicTips.h"
#include "EngineEventObserve.h"
#include "OBSApp.h"
#include "ParticipantNames.h"
#include "RoomClient.h"

#include <QDialog>
#include <QFileInfo>
#include <QTimer>
#include <QWidget>

#include <enginekit/LiveCoreEngine.h>

#include <utility>

namespace
{

const int muteNoticeDelayMs = 3000;

// "OnRtmpConnectStatus": the CDN push of an RTC output.
const int cdnPushFailing = 2;
const int cdnPushWorksAgain = 3;
// "OnRTCConnectStatus": the RTC engine's link.
const int rtcLinkBack = 0;
const int rtcLinkLost = 1;

} // namespace

MainWindowReactions::MainWindowReactions(QWidget *window, QWidget *pages)
    : QObject(window), window(window), pages(pages)
{
	auto *timer = new QTimer(this);
	// Single shot, so one mute sends the room one notice.
	timer->setSingleShot(true);
	connect(timer, &QTimer::timeout, this, &MainWindowReactions::OnMuteNoticeTimeout);
	muteNoticeTimer = timer;
	EngineEventObserve::SubscribeEvents(
	    this, {"OnRoomStart", "OnRoomStop", "OnLocalMuteVideo", "OnLocalMuteAudio", "OnRoomExit",
		   "OnRtmpConnectStatus", "OnRTCConnectStatus", "OnClientFailed",
		   "OnClientDisconnect", "OnLocalConnectResponse", "OnLocalInviteRequest",
		   "OnLocalConnectFailed", "OnRemoteInviteAnswer", "OnRoomRequestUnconfirmed"});
}

MainWindowReactions::~MainWindowReactions() = default;

const char *MainWindowReactions::StopCodeText(int code)
{
	switch (code) {
	case 0:
		return nullptr;
	case -1:
		return "Basic.MsgBox.BadPath";
	case -2:
		return "Basic.MsgBox.ConnectFailed";
	case -3:
		return "Basic.MsgBox.InvalidStream";
	case -4:
		return "Basic.MsgBox.OutputError";
	case -5:
		return "Basic.MsgBox.Disconnected";
	case -6:
		return "Basic.MsgBox.Record.Unsupported";
	case -7:
		return "Basic.MsgBox.Record.NoSpace";
	// Every other value lands here, positive codes included; only 0 yields null, which callers
	// read as "nothing to report".
	default:
		return "Basic.MsgBox.Record.Error";
	}
}

const char *MainWindowReactions::StopText(int code, StreamStopReason reason)
{
	// The reason refines a failed connection only: with RemovedFromRoom, OBS_OUTPUT_CONNECT_FAILED
	// gives "KickUserOff", while -5 still gives the plain "Basic.MsgBox.Disconnected".
	if (code == OBS_OUTPUT_CONNECT_FAILED && reason == StreamStopReason::RemovedFromRoom)
		return "KickUserOff";
	if (code == OBS_OUTPUT_CONNECT_FAILED && reason == StreamStopReason::PublishRefused)
		return "Basic.MsgBox.PublishRefused";
	return StopCodeText(code);
}

QString MainWindowReactions::StopMessage(int code)
{
	const char *key = StopText(code, LiveCoreEngine::GetEngine()->LastStopReason());
	if (!key)
		return QString();
	QString text = QTStr(key);
	config_t *profile = LiveCoreEngine::GetEngine()->Config();
	const char *folder = profile ? config_get_string(profile, "SimpleOutput", "FilePath")
				     : nullptr;
	// Only a bad path (-1) names the configured folder, on a second line; a missing profile or an
	// empty setting leaves the message without it.
	if (code == -1 && folder && *folder)
		text += "\n" + QString::fromUtf8(folder);
	return text;
}

void MainWindowReactions::Toast(const char *textKey, int level) const
{
	BasicTips::ShowTips(pages, QTStr(textKey), level);
}

void MainWindowReactions::MuteLocalVideo(bool mute)
{
	SharedUserPtr local = RoomClient::LocalUser();
	// The local source changes at once in both directions; only the room's notice of a mute is
	// delayed.
	LiveCoreEngine::GetEngine()->MuteLocalVideoSource(local ? local->UserNickName() : "", mute);
	if (!mute) {
		// A mute still waiting for its notice is dropped: the room must not hear
		// "muted" while the camera is on.
		if (muteNoticeTimer)
			muteNoticeTimer->stop();
		if (RoomClient *room = RoomClient::Instance())
			room->MuteLocalVideo(false);
		return;
	}
	// A repeated mute does not restart a running wait: muting at 0 and again at 2000 ms still
	// notifies the room at 3000 ms, with one toast.
	if (muteNoticeTimer && !muteNoticeTimer->isActive()) {
		Toast("CaptureVideoMuteing", TipInfo);
		muteNoticeTimer->start(muteNoticeDelayMs);
	}
}

void MainWindowReactions::OnMuteNoticeTimeout()
{
	if (RoomClient *room = RoomClient::Instance())
		room->MuteLocalVideo(true);
}

bool MainWindowReactions::IsMuteNoticePending() const
{
	return muteNoticeTimer && muteNoticeTimer->isActive();
}

void MainWindowReactions::StopTimers()
{
	delete muteNoticeTimer;
}

void MainWindowReactions::ResetMuteStates()
{
	// Sets the baseline that the OnLocalMute handlers compare against, so a state the user already
	// has raises no toast. Without a local user both count as unmuted.
	SharedUserPtr local = RoomClient::LocalUser();
	videoMuted = local && local->IsVideoMute();
	audioMuted = local && local->IsAudioMute();
}

void MainWindowReactions::OnRoomStart(bool, qlonglong)
{
	LiveCoreEngine *engine = LiveCoreEngine::GetEngine();
	// Modes other than recording clear the path, so a file from an earlier session is not
	// announced when this one stops.
	recordFile = engine->GetOutputMode() == OutputModeRecord
			     ? QString::fromStdString(engine->GetRecordFilePath())
			     : QString();
}

void MainWindowReactions::OnRoomStop(int code)
{
	// The live is over: whether to end it or retry is no longer a question, nor is an
	// invitation to its stage.
	delete cdnFailedBox.data();
	// Rejecting, unlike deleting, lets OnLocalInviteRequest return from exec() in the normal way
	// and delete the box itself.
	if (inviteBox)
		inviteBox->reject();
	// Where the recording went, while the host can still look it up.
	const QString file = std::exchange(recordFile, QString());
	if (code == 0 && !file.isEmpty() && QFileInfo::exists(file))
		BasicTips::ShowPathTip(pages, QTStr("RecordSavedTo"), file, TipSuccess, 8,
				       true);
	// Tests the code's own text, which is null just for 0; StopMessage then adds the reason and
	// the folder.
	if (StopCodeText(code))
		BasicMsgBox::ShowInfo(window, StopMessage(code), QString());
}

void MainWindowReactions::OnLocalMuteVideo(bool muted)
{
	// Emitted before the checks below, so listeners hear of each event even when the window is
	// hidden or the state is unchanged.
	emit LocalVideoMuted(muted);
	// While hidden, videoMuted keeps its old value, so the comparison is always with the last
	// state shown or reset.
	if (!window->isVisible() || muted == videoMuted)
		return;
	videoMuted = muted;
	Toast(muted ? "CaptureVideoMuted" : "CaptureVideoOpend", muted ? TipInfo : TipSuccess);
}

void MainWindowReactions::OnLocalMuteAudio(bool muted)
{
	if (!window->isVisible() || muted == audioMuted)
		return;
	audioMuted = muted;
	Toast(muted ? "RecordAudioMuted" : "RecordAudioOpend", muted ? TipInfo : TipSuccess);
}

void MainWindowReactions::OnRoomExit(int code)
{
	BasicMsgBox::ShowInfo(window, QTStr(code == 1 ? "UserReLogin" : "KickUserOff"), QString());
	emit CloseRequested();
}

void MainWindowReactions::OnClientFailed(const QString &)
{
	Toast("SocketConnectFaild", TipError);
}

void MainWindowReactions::OnClientDisconnect(const QString &)
{
	Toast("SocketReconnecting", TipError);
}

void MainWindowReactions::OnRoomRequestUnconfirmed(const QString &action, const QString &subject)
{
	// The action completes the translation key, so each action the room can report needs its own
	// "RoomNotConfirmed." entry in the locale.
	QString text = QTStr(("RoomNotConfirmed." + action).toUtf8().constData());
	// QString::arg warns when the text has no place marker, so the subject is filled in only where
	// the translation asks for it.
	if (text.contains("%1"))
		text = text.arg(subject);
	BasicTips::ShowTips(pages, text, TipError);
}

void MainWindowReactions::OnRTCConnectStatus(int status)
{
	if (status == rtcLinkLost)
		BasicTips::ShowTipsEx(pages, QTStr("RtcConnectLost"), TipError, 0, 5, false, false,
				      false);
	else if (status == rtcLinkBack)
		BasicTips::ShowTipsEx(pages, QTStr("RtcConnectSuccess"), TipSuccess, 0, 1, false,
				      false, false);
}

void MainWindowReactions::OnRtmpConnectStatus(int status)
{
	// The push recovered by itself, so an open question about ending the live is withdrawn.
	if (status == cdnPushWorksAgain) {
		delete cdnFailedBox.data();
		return;
	}
	LiveCoreEngine *engine = LiveCoreEngine::GetEngine();
	// One box at a time, and only during a live: a second status 2 while the question is open is
	// ignored.
	if (status != cdnPushFailing || cdnFailedBox || !engine->IsActive())
		return;
	QPointer<BasicMsgBox> box = new BasicMsgBox(
	    window, QTStr("Basic.MsgBox.CDNStreamFailed"), QTStr("LiveEnd"), QTStr("Retry"),
	    QTStr("Basic.MsgBox.Title"), MsgBoxCancelFirstRed, 0);
	// Stored before exec(), whose nested event loop can deliver a stop or a recovery that deletes
	// the box through this member.
	cdnFailedBox = box;
	const int result = box->exec();
	// Checked again because the live may have ended while the box was open.
	if (result == QDialog::Accepted && engine->IsActive()) {
		if (RoomClient *room = RoomClient::Instance())
			room->StopLive();
	}
	// The guarded pointer is null if the box was deleted meanwhile, and deleting null does
	// nothing.
	delete box.data();
}

void MainWindowReactions::RequestStage()
{
	RoomClient *room = RoomClient::Instance();
	SharedUserPtr local = RoomClient::LocalUser();
	if (!room || !local)
		return;
	// One button, three meanings: a guest's pending request is called off, a user on stage hangs
	// up, and any other state, waiting without GuestWait included, sends a new request.
	const int status = local->UserConnectStatus();
	if (status == ConnectWaiting && local->GuestWait())
		room->RequestConnect(local, false);
	else if (status == ConnectOnStage)
		room->HangupConnect(local);
	else
		room->RequestConnect(local, true);
}

void MainWindowReactions::OnLocalConnectResponse() {}

void MainWindowReactions::OnLocalInviteRequest()
{
	// A further invitation while the question is open raises no second box.
	if (inviteBox)
		return;
	QPointer<BasicMsgBox> box = new BasicMsgBox(
	    window, QTStr("Basic.MsgBox.CallInvite"), QTStr("Accept"), QTStr("Reject"),
	    QTStr("Basic.MsgBox.Title"), MsgBoxCancelFirstRed, 30);
	// Stored so that OnRoomStop can reject the question while exec() runs.
	inviteBox = box;
	const bool accepted = box->exec() == QDialog::Accepted;
	delete box;
	// The room may have gone while the question was open.
	RoomClient *room = RoomClient::Instance();
	// Anything but Accepted is sent as a refusal, including the rejection from OnRoomStop if room
	// and user still exist.
	if (SharedUserPtr local = RoomClient::LocalUser(); room && local)
		room->AnswerConnect(local, accepted);
}

void MainWindowReactions::OnLocalConnectFailed()
{
	BasicTips::ShowDefaultTips(pages, QTStr("Basic.MsgBox.CallTimeout"));
}

void MainWindowReactions::OnRemoteInviteAnswer(const SharedUserPtr &user, bool accept)
{
	// An acceptance shows nothing here; only a refusal by a known user is announced.
	if (accept || !user)
		return;
	BasicTips::ShowDefaultTips(pages, QTStr("Basic.MsgBox.CallReject")
					      .replace("%1", ParticipantName(*user)));
}
