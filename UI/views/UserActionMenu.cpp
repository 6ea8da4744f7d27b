/*
 * Builds a context menu from the local user's role, the target's role and the engine's output
 * mode, and turns each chosen entry into a room or main window call. Build() checks the rights and
 * picks the CDN, local or remote set of entries; Open() builds and then shows the result. The mute
 * and forbid entries capture the state read at build time, so they carry out what their label
 * offered. The room client is looked up again when an entry runs, because it can be gone by then.
 */
#include "UserActionMenu.h"
#include "VideoViewHost.h"

#include "BasicMsgBox.h"
#include "OBSApp.h"
#include "ParticipantNames.h"
#include "RoomClient.h"

#include <QAction>
#include <QMenu>
#include <QPoint>
#include <QWidget>

#include <enginekit/LiveCoreEngine.h>

namespace
{

bool IsOneOf(int role, std::initializer_list<int> roles)
{
	for (int listed : roles) {
		if (role == listed)
			return true;
	}
	return false;
}

RoomClient *Room()
{
	return RoomClient::Instance();
}

} // namespace

UserActionMenu::UserActionMenu(QWidget *parent) : QObject(parent), owner(parent) {}

void UserActionMenu::AddMenuAction(const QString &text, std::function<void()> action)
{
	// The menu owns the entry, so the clear() in the next Build() deletes it together with its
	// connection and captured user.
	QAction *entry = actionMenu->addAction(text);
	connect(entry, &QAction::triggered, this, [action = std::move(action)] { action(); });
}

void UserActionMenu::AddDisabledEntry(const QString &text)
{
	actionMenu->addAction(text)->setEnabled(false);
}

QMenu *UserActionMenu::Build(const SharedUserPtr &user)
{
	SharedUserPtr local = RoomClient::LocalUser();
	// A missing user record counts as RoleUnknown, which leads to the early return below.
	int localRole = local ? local->GetUserRole() : RoleUnknown;
	int role = user ? user->GetUserRole() : RoleUnknown;
	if (localRole != RoleMaster || role == RoleUnknown || role == RoleObserver) {
		// Entries of an earlier build would act with rights the host may have lost.
		if (actionMenu)
			actionMenu->clear();
		return actionMenu;
	}
	if (!actionMenu) {
		actionMenu = new QMenu(owner);
		actionMenu->setObjectName(QStringLiteral("controlMenu"));
	}
	actionMenu->clear();

	// The user is not null from here on, since a null one has RoleUnknown and has already
	// returned.
	switch (LiveCoreEngine::GetEngine()->GetOutputMode()) {
	case OutputModeCDN:
		AddCdnEntries(user);
		break;
	case OutputModeRTC:
		if (user->IsSelf())
			AddLocalEntries(user);
		else
			AddRemoteEntries(user);
		break;
	default:
		break;
	}
	return actionMenu;
}

void UserActionMenu::AddKickAndForbid(const SharedUserPtr &user)
{
	AddMenuAction(QTStr("KickOff"), [user] { ConfirmKick(user); });
	// Read once for both label and action: a user forbidden now gets "CancelForbit", which sends
	// false.
	bool forbidden = user->IsUserForbit();
	AddMenuAction(QTStr(forbidden ? "CancelForbit" : "ForbitSpeak"), [user, forbidden] {
		if (RoomClient *room = Room())
			room->ForbitUser(user, !forbidden);
	});
}

void UserActionMenu::AddCdnEntries(const SharedUserPtr &user)
{
	int role = user->GetUserRole();
	if (!user->IsSelf() && role != RoleMaster && IsOneOf(role, {3, 4, 5}))
		AddKickAndForbid(user);
}

void UserActionMenu::AddLocalEntries(const SharedUserPtr &user)
{
	// For the local user the main view entry is offered only while the engine is active.
	if (LiveCoreEngine::GetEngine()->IsActive())
		AddMenuAction(QTStr("SetMianView"), [user] {
			if (RoomClient *room = Room())
				room->SendMainView(user);
		});

	bool videoMuted = user->IsVideoMute();
	AddMenuAction(QTStr(videoMuted ? "OpenVideo" : "CloseVideo"), [videoMuted] {
		// The main window mutes the camera source and then tells the room.
		if (VideoViewHost *host = GetVideoViewHost())
			host->MuteLocalVideo(!videoMuted);
	});
	bool audioMuted = user->IsAudioMute();
	AddMenuAction(QTStr(audioMuted ? "OpenAudio" : "CloseAudio"), [audioMuted] {
		if (RoomClient *room = Room())
			room->MuteUserAudio(!audioMuted);
	});
	bool playbackMuted = user->IsPlaybackMuted();
	AddMenuAction(QTStr(playbackMuted ? "OpenDesktop" : "CloseDesktop"), [playbackMuted] {
		if (RoomClient *room = Room())
			room->MuteLocalPlayback(!playbackMuted);
	});
}

void UserActionMenu::AddRemoteEntries(const SharedUserPtr &user)
{
	int role = user->GetUserRole();
	// Rights, main view and mutes need a user on stage; kick and forbid below do not. On stage,
	// role 3 gets all the groups, role 4 no rights entries, role 2 no kick or forbid, and role 5
	// only kick and forbid.
	if (user->UserConnectStatus() == ConnectOnStage) {
		if (IsOneOf(role, {2, 3})) {
			// Level 1 can be raised to master or lose drawing. Level 3 can lose master, with its
			// draw entry shown but disabled. Any other level is offered both rights.
			switch (user->UserAccessLevel()) {
			case 1:
				AddMenuAction(QTStr("MakeMaster"), [user] {
					if (RoomClient *room = Room())
						room->SetUserMasterAccess(user, true);
				});
				AddMenuAction(QTStr("CancelDraw"), [user] {
					if (RoomClient *room = Room())
						room->SetUserDrawAccess(user, false);
				});
				break;
			case 3:
				AddMenuAction(QTStr("CancelMaster"), [user] {
					if (RoomClient *room = Room())
						room->SetUserMasterAccess(user, false);
				});
				AddDisabledEntry(QTStr("CancelDraw"));
				break;
			default:
				AddMenuAction(QTStr("MakeMaster"), [user] {
					if (RoomClient *room = Room())
						room->SetUserMasterAccess(user, true);
				});
				AddMenuAction(QTStr("MakeDraw"), [user] {
					if (RoomClient *room = Room())
						room->SetUserDrawAccess(user, true);
				});
				break;
			}
		}
		if (IsOneOf(role, {2, 3, 4})) {
			AddMenuAction(QTStr("SetMianView"), [user] {
				if (RoomClient *room = Room())
					room->SendMainView(user);
			});
			bool videoMuted = user->IsVideoMute();
			AddMenuAction(QTStr(videoMuted ? "OpenVideo" : "CloseVideo"),
				      [user, videoMuted] {
					      if (RoomClient *room = Room())
						      room->MuteUserVideo(user, !videoMuted);
				      });
			bool audioMuted = user->IsAudioMute();
			AddMenuAction(QTStr(audioMuted ? "OpenAudio" : "CloseAudio"),
				      [user, audioMuted] {
					      if (RoomClient *room = Room())
						      room->MuteUserAudio(user, !audioMuted);
				      });
		}
	}
	if (IsOneOf(role, {3, 4, 5}))
		AddKickAndForbid(user);
}

void UserActionMenu::Open(const SharedUserPtr &user, const QPoint &globalPos)
{
	// Build() returns null if no menu has been made yet, and an empty menu when no entry applies;
	// neither is shown.
	QMenu *menu = Build(user);
	if (menu && !menu->isEmpty())
		menu->exec(globalPos);
}

void UserActionMenu::ConfirmKick(const SharedUserPtr &user)
{
	// The host sees whom, by the name the list and the tile give (a nickname as typed).
	const QString name = user ? ParticipantName(*user) : QString();
	const QString text = name.isEmpty() ? QTStr("MsgBox.KickConfirm")
					    : QTStr("MsgBox.KickConfirmNamed").arg(name);
	// Only result 1 goes on to the kick; any other result leaves the user in the room.
	if (BasicMsgBox::ShowWarning(App()->GetMainWindow(), text, QTStr("Ok"), QTStr("Cancel")) !=
	    1)
		return;
	// The room may have gone while the question was open.
	if (RoomClient *room = Room())
		room->KickUser(user);
}

bool UserActionMenu::ClickPermit(const SharedUserPtr &user, bool connected)
{
	RoomClient *room = Room();
	if (!room)
		return false;
	// Ending a connection comes before the limit check, so it still works in a full room.
	if (connected) {
		room->CloseConnect(user);
		return true;
	}
	if (room->IsConnectLimitReached()) {
		BasicMsgBox::ShowInfo(App()->GetMainWindow(), QTStr("ConnectNumLimit"), QString());
		return false;
	}
	// True only when colinMicAuto is off and the user is a guest for whom GuestWait() is false.
	// The user must not be null here.
	bool flag = !room->GetLoginData().colinMicAuto && user->GetUserRole() == RoleGuest &&
		    !user->GuestWait();
	room->SendConnect(user, flag);
	// True means the request was handed to the room client, not that the user is connected.
	return true;
}
