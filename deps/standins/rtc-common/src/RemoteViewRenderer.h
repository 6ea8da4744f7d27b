#pragma once

#include "RtcStandinProbe.h"

#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

// Draws remote users' streams into the X11 windows named by startRemoteView, on a render
// thread of its own with an X connection of its own (xcb, so an X error about a window
// that went away stays with us). The thread starts with the first view.
class RemoteViewRenderer
{
public:
	RemoteViewRenderer() = default;
	~RemoteViewRenderer() { Shutdown(); }
	RemoteViewRenderer(const RemoteViewRenderer &) = delete;
	RemoteViewRenderer &operator=(const RemoteViewRenderer &) = delete;

	// Any thread. A window shows one stream; starting it again replaces the stream.
	void Start(int64_t window, const std::string &userId, int mediaType, bool live);
	void Stop(int64_t window);
	void SetStreamLive(const std::string &userId, int mediaType, bool live);
	void SetUserGone(const std::string &userId);
	void SetAllStreamsGone();
	void SetVideoMuted(const std::string &userId, bool muted);
	// Every user's video, whatever each one's own state: the local side stopped receiving.
	void SetAllVideoMuted(bool muted);
	std::vector<RtcStandin::RemoteView> Views();
	// Ends the render thread; nothing is drawn after it returns.
	void Shutdown();

private:
	struct View {
		std::string userId;
		int mediaType = 1;
		bool live = false;
		uint64_t frames = 0;
		std::chrono::steady_clock::time_point started;
	};

	void Run();

	std::mutex mutex;
	std::condition_variable wake;
	std::map<int64_t, View> views;
	std::set<std::string> videoMuted;
	bool allVideoMuted = false;
	bool stopping = false;
	std::thread thread;
};
