#include "enginekit/LiveCoreEngine.h"

#include <obs.h>

bool LiveCoreEngine::IsActive() const
{
	int forced = forcedActive.load();
	if (forced >= 0)
		return forced == 1;
	return output && obs_output_active(output);
}

void LiveCoreEngine::SetRTCClientRole(int role)
{
	Record("SetRTCClientRole(" + std::to_string(role) + ")");
	if (!output)
		return;
	calldata_t data;
	calldata_init(&data);
	calldata_set_int(&data, "client_role", role);
	proc_handler_call(obs_output_get_proc_handler(output), "SetClientRole", &data);
	calldata_free(&data);
}

void LiveCoreEngine::UpdateMixStreamLayout(const std::vector<std::string> &rtcUids)
{
	std::string call = "UpdateMixStreamLayout(";
	for (size_t i = 0; i < rtcUids.size(); ++i)
		call += (i ? "," : "") + rtcUids[i];
	Record(call + ")");
	if (!output)
		return;
	calldata_t data;
	calldata_init(&data);
	calldata_set_ptr(&data, "userslist", const_cast<std::vector<std::string> *>(&rtcUids));
	proc_handler_call(obs_output_get_proc_handler(output), "UpdateStreamMixLayout", &data);
	calldata_free(&data);
}
