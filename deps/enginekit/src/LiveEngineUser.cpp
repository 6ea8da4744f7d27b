#include "enginekit/LiveEngineUser.h"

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

} // namespace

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

SharedUserPtr CreateLiveUser()
{
	return std::make_shared<LiveEngineUser>();
}
