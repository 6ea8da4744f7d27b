/*
 * Turns a connection status into the flags of a row's controls; each status sets only the flags it
 * decides, and the others carry over.
 */
#include "PermitState.h"

#include <enginekit/LiveEngineUser.h>

bool PermitState::Update(bool active, int status, bool userGuestWait, int userRole)
{
	if (known && active == engineActive && status == connectStatus &&
	    userGuestWait == guestWait)
		return false;
	known = true;
	engineActive = active;
	connectStatus = status;
	guestWait = userGuestWait;

	if (!active || status == ConnectNone) {
		raiseHand = false;
		visible = false;
		return true;
	}
	switch (status) {
	case ConnectWaiting:
		// A guest that is not waiting asks through its own program's button, not by hand.
		raiseHand = userRole != RoleGuest || guestWait;
		visible = true;
		connecting = false;
		animating = false;
		leave = false;
		break;
	case ConnectInvited:
	case ConnectClosing:
		// The button area stays as it was: after ConnectWaiting it is visible and shows the
		// animation, after ConnectNone it stays hidden.
		raiseHand = false;
		connecting = true;
		animating = true;
		break;
	case ConnectOnStage:
		raiseHand = false;
		visible = true;
		connecting = false;
		animating = false;
		leave = true;
		break;
	default:
		break;
	}
	return true;
}
