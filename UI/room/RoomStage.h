#pragma once

#include "RoomManager.h"

#include <QString>

class RoomParticipants;
struct RoomShared;

// The stage: join requests, invitations, answers, hang-ups and closes, the users the RTC
// output reports in its channel, the local RTC client role and the mix layout. GUI thread.
class RoomStage
{
public:
	RoomStage(RoomManager &room, RoomShared &shared, RoomParticipants &participants);

	void RequestConnect(SharedUserPtr user, bool flag);
	void SendConnect(SharedUserPtr user, bool flag);
	void AnswerConnect(SharedUserPtr user, bool accept);
	void HangupConnect(SharedUserPtr user);
	void CloseConnect(SharedUserPtr user);
	void SwitchRtcClientRole(SharedUserPtr user, int voice);
	void UpdateMixLayout();

	void OnJoinRequest(const QString &message);
	void OnJoinLeave(const QString &message);
	void OnJoinResponse(const QString &message);
	void OnJoinAnswer(const QString &message);

	void OnRtcUserJoin(const QString &rtcId);
	void OnRtcUserLeave(const QString &rtcId);
	// A remote user's microphone (video false) or camera muted or back.
	void OnRtcMute(const QString &rtcId, bool muted, bool video);
	void OnRtcAudioVolume(const QString &rtcId, unsigned int volume);
	void OnClearRtcUsers();

private:
	void GiveMainViewBack();

	RoomManager &room;
	RoomShared &s;
	RoomParticipants &participants;
};
