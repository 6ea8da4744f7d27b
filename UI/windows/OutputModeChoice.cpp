/*
 * Works out which output modes the signed-in channel offers and keeps the chosen mode in the
 * global configuration under that channel's key. Keeping and restoring do nothing without a
 * configuration or a usable key. A restored value is checked against what is offered now, so an
 * outdated choice leaves the engine's mode alone.
 */
#include "OutputModeChoice.h"
#include "LoginData.h"
#include "OBSApp.h"
#include "ProfileServices.h"
#include "RoomClient.h"

#include <enginekit/LiveCoreEngine.h>

#include <util/base.h>
#include <util/config-file.h>

namespace
{

const char choiceSection[] = "OutputMode";

// The channel's key: its number, digits alone.
std::string ChannelKey()
{
	// An account that is empty, longer than 32 characters or not all digits gives an empty key,
	// which both callers take as nothing to do.
	const std::string &account = RoomClient::Login().account;
	if (account.empty() || account.size() > 32 ||
	    account.find_first_not_of("0123456789") != std::string::npos)
		return std::string();
	return account;
}

} // namespace

OfferedOutputModes OutputModesOffered()
{
	const LoginData &login = RoomClient::Login();
	const bool pureRtc = login.pureRtcEnabled && login.rtcOutputId == "zephyr_link";
	OfferedOutputModes offered;
	offered.cdn = !pureRtc;
	offered.rtc = login.InteractNumLimit != 0 || pureRtc;
	offered.record = RoomClient::LiveScene() == LiveSceneAlone;
	return offered;
}

void KeepOutputModeChoice(int mode)
{
	config_t *global = App() ? App()->GetGlobalConfig() : nullptr;
	const std::string key = ChannelKey();
	if (!global || key.empty())
		return;
	config_set_int(global, choiceSection, key.c_str(), mode);
	SaveAllConfigs();
}

void RestoreOutputModeChoice()
{
	config_t *global = App() ? App()->GetGlobalConfig() : nullptr;
	const std::string key = ChannelKey();
	// The presence check is needed because a missing number reads as 0, which is a real mode
	// (CDN).
	if (!global || key.empty() || !config_has_user_value(global, choiceSection, key.c_str()))
		return;
	const int kept = int(config_get_int(global, choiceSection, key.c_str()));
	const OfferedOutputModes offered = OutputModesOffered();
	LiveCoreEngine *engine = LiveCoreEngine::GetEngine();
	// A kept RTC choice matches neither case, so the engine stays in the mode it has.
	if ((kept == OutputModeRecord && offered.record) ||
	    (kept == OutputModeCDN && offered.cdn)) {
		if (kept != engine->GetOutputMode())
			blog(LOG_INFO,
			     "[window]: the channel goes on in the output mode %d chosen before",
			     kept);
		engine->ResetOutputMode(kept);
	}
}
