#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

class RoomManager;

// One interaction module of the channel (a web page for in-class interaction).
struct InteractionModule {
	std::string actionUrl;
};

// The channel's interaction modules. Lives on the GUI thread; owned by the room client
// from the room start on.
class InteractionsManager
{
public:
	InteractionsManager() = default;
	~InteractionsManager();

	// Asks for the module list of the room's channel unless the previous request still
	// runs; the reply is queued to the room client's OnRequestInteractionsModuleListComplete.
	void RequestModuleList(RoomManager *room);

	// The module's page with channelId, hash and ts appended; empty for an unknown index.
	std::string MakeActionUrl(int moduleIndex, const std::string &account) const;

	// Cancels the pending request, stops and joins the icon download, forgets the modules.
	void Stop();

	void SetReplyText(const std::string &reply) { text = reply; }
	const std::string &ReplyText() const { return text; }
	std::vector<InteractionModule> &Modules() { return modules; }
	bool IsStopped() const { return stopped.load(); }

private:
	std::vector<InteractionModule> modules;
	std::string text;
	std::atomic<bool> stopped{false};
	uint32_t listTask = 0;
	std::thread iconThread;
};
