#include "MainWindowReactions.h"
#include "BasicMainWindow.h"
#include "BasicMsgBox.h"
#include "BasicTips.h"
#include "InputVolumeControl.h"
#include "OBSApp.h"
#include "OutputControlWidget.h"
#include "OutputVolumeControl.h"
#include "PlaybackVolumeControl.h"
#include "RoomClient.h"
#include "TitleBar.h"
#include "ToolButton.h"
#include "UsersListWidget.h"
#include "UsersTabWidget.h"
#include "WidgetHelpers.h"

#include <QDialog>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <enginekit/LiveCoreEngine.h>

namespace
{

const int muteNoticeDelayMs = 3000;

} // namespace

MainWindowReactions::MainWindowReactions(BasicMainWindow *window) : window(window)
{
	auto *timer = new QTimer(window);
	timer->setSingleShot(true);
	connect(timer, &QTimer::timeout, this, &MainWindowReactions::OnMuteNoticeTimeout);
	muteNoticeTimer = timer;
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
	default:
		return "Basic.MsgBox.Record.Error";
	}
}

void MainWindowReactions::MuteLocalVideo(bool mute)
{
	SharedUserPtr local = RoomClient::Instance()->GetLocalUser();
	LiveCoreEngine::GetEngine()->MuteLocalVideoSource(local ? local->UserNickName() : "", mute);
	if (!mute) {
		// A mute still waiting for its notice is dropped: the room must not hear
		// "muted" while the camera is on.
		if (muteNoticeTimer)
			muteNoticeTimer->stop();
		RoomClient::Instance()->MuteLocalVideo(false);
		return;
	}
	if (muteNoticeTimer && !muteNoticeTimer->isActive()) {
		BasicTips::ShowTips(window->MainWidget(), QTStr("CaptureVideoMuteing"), TipInfo);
		muteNoticeTimer->start(muteNoticeDelayMs);
	}
}

void MainWindowReactions::OnMuteNoticeTimeout()
{
	RoomClient::Instance()->MuteLocalVideo(true);
}

bool MainWindowReactions::IsMuteNoticePending() const
{
	return muteNoticeTimer && muteNoticeTimer->isActive();
}

void MainWindowReactions::StopTimers()
{
	delete muteNoticeTimer;
}

void MainWindowReactions::UpdateUserControls(int mode)
{
	SharedUserPtr local = RoomClient::Instance()->GetLocalUser();
	videoMuted = local && local->IsVideoMute();
	audioMuted = local && local->IsAudioMute();
	window->titleBar->UpdateForMode(mode);

	const int role = local ? local->GetUserRole() : RoleUnknown;
	window->openAVConnect->setVisible(role == RoleMaster && mode == OutputModeRTC);
	window->addInteract->setVisible((role == RoleMaster || role == RoleGuest) &&
					mode != OutputModeRecord);

	QVBoxLayout *volumes = window->volumeLayout;
	RemoveLayoutWidgets(volumes);
	LiveCoreEngine *engine = LiveCoreEngine::GetEngine();
	if (mode == OutputModeRTC) {
		engine->EnableDesktopRecord(false);
		volumes->insertWidget(0, new PlaybackVolumeControl(window), 0, Qt::AlignHCenter);
		window->usersList->UpdateMuteAllVisible(OutputModeRTC);
	} else {
		engine->EnableDesktopRecord(true);
		volumes->insertWidget(0, new OutputVolumeControl(window), 0, Qt::AlignHCenter);
		window->usersList->UpdateMuteAllVisible(mode);
	}
	volumes->insertWidget(1, new InputVolumeControl(window), 0, Qt::AlignHCenter);
}

void MainWindowReactions::OnRoomStart(qint64 startTime)
{
	window->outputControl->OnLiveStart(startTime);
	window->titleBar->OnLiveBegin();
	if (RoomClient::Instance()->IsManualMicTeacher())
		window->callButton->setEnabled(true);
}

void MainWindowReactions::OnRoomStop(int code)
{
	window->outputControl->OnLiveStop();
	window->titleBar->OnLiveStop();
	// The live is over: whether to end it or retry is no longer a question.
	delete cdnFailedBox.data();
	if (RoomClient::Instance()->IsManualMicTeacher()) {
		SetCallButton("RequestConnect", ":res/images/connect/call_request_normal.svg",
			      ":res/images/connect/call_request_active.svg");
		window->callButton->setEnabled(false);
		if (inviteBox)
			inviteBox->reject();
	}
	if (const char *text = StopCodeText(code))
		BasicMsgBox::ShowInfo(window, QTStr(text), QString());
}

void MainWindowReactions::OnLocalMuteVideo(bool muted)
{
	if (!window->isVisible() || muted == videoMuted)
		return;
	videoMuted = muted;
	BasicTips::ShowTips(window->MainWidget(),
			    QTStr(muted ? "CaptureVideoMuted" : "CaptureVideoOpend"),
			    muted ? TipInfo : TipSuccess);
}

void MainWindowReactions::OnLocalMuteAudio(bool muted)
{
	if (!window->isVisible() || muted == audioMuted)
		return;
	audioMuted = muted;
	BasicTips::ShowTips(window->MainWidget(),
			    QTStr(muted ? "RecordAudioMuted" : "RecordAudioOpend"),
			    muted ? TipInfo : TipSuccess);
}

void MainWindowReactions::OnRoomExit(int code)
{
	BasicMsgBox::ShowInfo(window, QTStr(code == 1 ? "UserReLogin" : "KickUserOff"), QString());
	window->close();
}

void MainWindowReactions::ShowTrouble(const char *textKey)
{
	BasicTips::ShowTips(window->MainWidget(), QTStr(textKey), TipError);
}

void MainWindowReactions::OnOpenRoomConnect(bool open)
{
	ToolButton *button = window->openAVConnect;
	if (open) {
		window->usersTab->SelectTab(2);
		button->SetIcons(":res/images/connect/icon_avconnect_active.svg",
				 ":res/images/connect/icon_avconnect_active.svg");
		button->setText(QTStr("OnAVConnect"));
	} else {
		button->SetIcons(":res/images/connect/icon_avconnect_normal.svg",
				 ":res/images/connect/icon_avconnect_active.svg");
		button->setText(QTStr("AVConnect"));
	}
	button->setProperty("status", open ? "open" : "close");
	RepolishWidget(button);
}

void MainWindowReactions::OnRTCConnectStatus(int status)
{
	if (status == 1)
		BasicTips::ShowTipsEx(window->MainWidget(), QTStr("RtcConnectLost"), TipError, 0, 5,
				      false, false, false);
	else if (status == 0)
		BasicTips::ShowTipsEx(window->MainWidget(), QTStr("RtcConnectSuccess"), TipSuccess,
				      0, 1, false, false, false);
}

void MainWindowReactions::OnRtmpConnectStatus(int status)
{
	if (status == 3) {
		delete cdnFailedBox.data();
		return;
	}
	LiveCoreEngine *engine = LiveCoreEngine::GetEngine();
	if (status != 2 || cdnFailedBox || !engine->IsActive())
		return;
	QPointer<BasicMsgBox> box =
	    new BasicMsgBox(window, QTStr("Basic.MsgBox.CDNStreamFailed"), QTStr("LiveEnd"),
			    QTStr("Retry"), QTStr("Basic.MsgBox.Title"), MsgBoxCancelFirstRed, 0);
	cdnFailedBox = box;
	const int result = box->exec();
	if (result == QDialog::Accepted && engine->IsActive())
		RoomClient::Instance()->StopLive();
	delete box.data();
}

void MainWindowReactions::SetCallButton(const char *textKey, const char *normalIcon,
					const char *hoverIcon)
{
	window->callButton->setText(QTStr(textKey));
	window->callButton->SetIcons(normalIcon, hoverIcon);
}

void MainWindowReactions::OnAddCallClicked()
{
	RoomClient *room = RoomClient::Instance();
	SharedUserPtr local = room->GetLocalUser();
	if (!local)
		return;
	const int status = local->UserConnectStatus();
	if (status == ConnectWaiting && local->GuestWait())
		room->RequestConnect(local, false);
	else if (status == ConnectOnStage)
		room->HangupConnect(local);
	else
		room->RequestConnect(local, true);
}

void MainWindowReactions::OnLocalInviteRequest()
{
	if (inviteBox)
		return;
	QPointer<BasicMsgBox> box =
	    new BasicMsgBox(window, QTStr("Basic.MsgBox.CallInvite"), QTStr("Accept"),
			    QTStr("Reject"), QTStr("Basic.MsgBox.Title"), MsgBoxCancelFirstRed, 30);
	inviteBox = box;
	const bool accepted = box->exec() == QDialog::Accepted;
	delete box;
	RoomClient *room = RoomClient::Instance();
	if (SharedUserPtr local = room->GetLocalUser())
		room->AnswerConnect(local, accepted);
}

void MainWindowReactions::OnRemoteInviteAnswer(const SharedUserPtr &user, bool accept)
{
	if (accept || !user)
		return;
	BasicTips::ShowDefaultTips(
	    window->MainWidget(), QTStr("Basic.MsgBox.CallReject")
				      .replace("%1", QString::fromStdString(user->UserNickName())));
}

void MainWindowReactions::OnConnectStatusChanged(const SharedUserPtr &user)
{
	RoomClient *room = RoomClient::Instance();
	SharedUserPtr local = room->GetLocalUser();
	if (!room->IsManualMicTeacher() || !user || user != local)
		return;
	const int status = local->UserConnectStatus();
	if (status == ConnectWaiting && local->GuestWait())
		SetCallButton("CancelConnect", ":res/images/connect/call_cancel_normal.svg",
			      ":res/images/connect/call_cancel_active.svg");
	else if (status == ConnectOnStage)
		SetCallButton("LeaveConnect", ":res/images/connect/call_hangup_normal.svg",
			      ":res/images/connect/call_hangup_active.svg");
	else
		SetCallButton("RequestConnect", ":res/images/connect/call_request_normal.svg",
			      ":res/images/connect/call_request_active.svg");
}
