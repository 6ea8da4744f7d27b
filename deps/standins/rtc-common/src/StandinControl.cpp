/*
 * Holds the test switches and shared records that SDK calls consult: Begin logs a call, then looks
 * up whether a test wants it to fail. The mutex is not recursive, so these methods lock for
 * themselves and must not be called with it held.
 */
#include "StandinControl.h"

#include "RoomAddress.h"

StandinControl::StandinControl()
{
	ResetDevices();
}

void StandinControl::ResetDevices()
{
	std::lock_guard<std::mutex> lock(mutex);
	playbackDevices = {{"Speakers (Stand-in Audio)", "standin-speakers"},
			   {"Headphones (Stand-in Audio)", "standin-headphones"}};
	// Must follow the list's refill, since front() needs an entry. The volume is left as it was.
	currentPlayback = playbackDevices.front().id;
	playbackMuted = false;
}

int StandinControl::InjectedFailure(const std::string &name)
{
	std::lock_guard<std::mutex> lock(mutex);
	auto found = failCalls.find(name);
	return found == failCalls.end() ? 0 : found->second;
}

int StandinControl::Begin(const char *name, std::vector<std::string> args, SdkLog &log)
{
	calls.Add(name, std::move(args));
	int failure = InjectedFailure(name);
	if (failure)
		log.Write("%s fails on purpose: %d", name, failure);
	return failure;
}

bool StandinControl::AutoMode()
{
	std::lock_guard<std::mutex> lock(mutex);
	return autoMode;
}

std::string StandinControl::RoomAddress()
{
	std::lock_guard<std::mutex> lock(mutex);
	// An override counts even when its address is empty.
	return roomOverridden ? roomAddress : DefaultRoomAddress();
}

std::vector<RtcStandin::Call> StandinControl::Calls(const std::string &name)
{
	std::vector<RtcStandin::Call> matching;
	for (RtcStandin::Call &call : calls.All())
		if (call.name == name)
			matching.push_back(std::move(call));
	return matching;
}
