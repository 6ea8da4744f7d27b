/*
 * Builds the shared state with its fixed device lists and hands out its switches. The three
 * getters lock the state's mutex themselves and return copies, so a caller must not already hold
 * it.
 */
#include "StandinState.h"

#include "RoomAddress.h"

StandinState::StandinState()
{
	playbackDevices = {{"Speakers (Stand-in Audio)", "standin-speakers"},
			   {"Headphones (Stand-in Audio)", "standin-headphones"}};
	recordDevices = {{"Microphone (Stand-in Audio)", "standin-microphone"}};
}

int StandinState::InjectedFailure(const std::string &name)
{
	std::lock_guard<std::mutex> lock(mutex);
	auto found = failCalls.find(name);
	return found == failCalls.end() ? 0 : found->second;
}

bool StandinState::AutoMode()
{
	std::lock_guard<std::mutex> lock(mutex);
	return autoMode;
}

std::string StandinState::RoomAddress()
{
	std::lock_guard<std::mutex> lock(mutex);
	return roomOverridden ? roomAddress : DefaultRoomAddress();
}

StandinState &Standin()
{
	// Built on first use, once even when several threads get here together.
	static StandinState state;
	return state;
}
