#pragma once

// The connect controls of one participant row, as the host (local role 1) sees them: the
// raised hand, the connect button ("JoinConnect" or "LeaveConnect") and the connecting
// animation in the button's place. They remember between updates: a row that starts
// connecting keeps the button area it had, and a clicked button shows the animation until
// the user's state changes.
struct PermitState {
	// False until the first update, which always applies.
	bool known = false;
	bool engineActive = false;
	bool guestWait = false;
	int connectStatus = 0;

	bool raiseHand = false;
	// The button area ("permitWidget") is shown.
	bool visible = false;
	// The animation stands in the button's place (index 1 of the area's stack).
	bool connecting = false;
	// The animation runs.
	bool animating = false;
	// The button's "permit" property: true shows "LeaveConnect".
	bool leave = false;

	// Takes the engine's and the user's state; false when it equals the last one taken
	// (the row then stays as it is).
	bool Update(bool active, int status, bool userGuestWait, int userRole);
	// After a click on the button: the animation in its place until the next change.
	void ShowConnecting() { connecting = true; }
	// The animation is on screen and moving.
	bool ShowsAnimation() const { return visible && connecting && animating; }
	// Shows the same as other.
	bool LooksLike(const PermitState &other) const
	{
		return raiseHand == other.raiseHand && visible == other.visible &&
		       connecting == other.connecting && animating == other.animating &&
		       leave == other.leave;
	}
};
