/*
 * Keeps one participant's state and works out what follows from it: role, access level, place in
 * the list, and whether a pending connect state has run out. Setters that return bool report
 * whether the value changed, so a caller can tell a repeat from news. SetConnectStaus stamps the
 * start time that CheckConnectTimeout later measures from; both read LiveUserClockMs, a steady
 * clock plus an atomic offset.
 */
#include "enginekit/LiveEngineUser.h"
#include "LiveUserClock.h"

#include <atomic>
#include <chrono>

namespace
{

// The service's user type texts and the roles the engine gives them. Texts not listed
// here get RoleUnknown; the room protocol document lists the same table.
struct RoleOfType {
	const char *type;
	int role;
};

const RoleOfType roleTable[] = {
    {"teacher", RoleMaster},
    {"guest", RoleGuest},
    {"student", RoleAudience},
    {"assistant", RoleAssistant},
};

std::atomic<int64_t> clockOffsetMs{0};

} // namespace

int64_t LiveUserClockMs()
{
	auto now = std::chrono::steady_clock::now().time_since_epoch();
	return std::chrono::duration_cast<std::chrono::milliseconds>(now).count() +
	       clockOffsetMs.load();
}

void AdvanceLiveUserClock(int64_t ms)
{
	clockOffsetMs.fetch_add(ms);
}

int UserRoleFromType(const std::string &userType)
{
	for (const RoleOfType &entry : roleTable) {
		if (userType == entry.type)
			return entry.role;
	}
	return RoleUnknown;
}

bool LiveEngineUser::SetNickName(const std::string &name)
{
	if (nickName == name)
		return false;
	nickName = name;
	return true;
}

void LiveEngineUser::SetUserType(const std::string &type)
{
	userType = type;
	role = UserRoleFromType(type);
}

bool LiveEngineUser::SetForbitSpeak(bool forbid)
{
	if (forbidSpeak == forbid)
		return false;
	forbidSpeak = forbid;
	return true;
}

int LiveEngineUser::UserAccessLevel() const
{
	if (masterAccess)
		return 3;
	return drawAccess ? 1 : 0;
}

bool LiveEngineUser::SetDrawAccess(bool on)
{
	if (drawAccess == on)
		return false;
	drawAccess = on;
	return true;
}

bool LiveEngineUser::SetMasterAccess(bool on)
{
	if (masterAccess == on)
		return false;
	masterAccess = on;
	return true;
}

void LiveEngineUser::SetConnectStaus(int status)
{
	// Setting the same status again keeps the first start time, so a repeated invitation does not
	// extend the wait. Only the invited and closing states are timed.
	if (status != connectStatus &&
	    (status == ConnectInvited || status == ConnectClosing))
		connectSince = LiveUserClockMs();
	connectStatus = status;
}

bool LiveEngineUser::CheckConnectTimeout()
{
	if (connectStatus != ConnectInvited && connectStatus != ConnectClosing)
		return false;
	if (LiveUserClockMs() - connectSince < connectTimeoutMs)
		return false;
	// An invitation that runs out falls back to waiting, a close that runs out returns to on
	// stage. Neither state is timed, so connectSince can stay as it is.
	connectStatus = connectStatus == ConnectInvited ? ConnectWaiting : ConnectOnStage;
	return true;
}

bool LiveEngineUser::CheckUserLogout() const
{
	return !self && connectStatus != ConnectOnStage;
}

bool LiveEngineUser::CheckRtcClientRole(int clientRole)
{
	if (clientRole == rtcClientRole)
		return false;
	rtcClientRole = clientRole;
	return true;
}

int LiveEngineUser::ListGroup() const
{
	if (self)
		return 0;
	if (role == RoleMaster)
		return 1;
	switch (connectStatus) {
	case ConnectOnStage:
		return 2;
	case ConnectInvited:
	case ConnectClosing:
		return 3;
	case ConnectWaiting:
		return 4;
	default:
		return 5;
	}
}

// True when this user is listed ahead of the other, so the smaller group number counts as greater:
// on stage (2) comes before waiting (4). Within a group the nickname decides, then uniqueId, which
// keeps the order strict for users who share a name.
bool LiveEngineUser::operator>(const LiveEngineUser &other) const
{
	int group = ListGroup();
	int otherGroup = other.ListGroup();
	if (group != otherGroup)
		return group < otherGroup;
	int byNick = nickName.compare(other.nickName);
	if (byNick != 0)
		return byNick < 0;
	return uniqueId < other.uniqueId;
}

SharedUserPtr CreateLiveUser()
{
	return std::make_shared<LiveEngineUser>();
}
