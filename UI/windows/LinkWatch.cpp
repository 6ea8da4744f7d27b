/*
 * Follows the hub's events and keeps four flags: live, and the room, real-time and CDN links being
 * down. Flag changes go through Set, which announces them, except where a live's start or stop
 * clears the two live links. The frame's banner listens to both signals.
 */
#include "LinkWatch.h"
#include "EngineEventObserve.h"

#include <obs.h>

namespace
{

// "OnRTCConnectStatus": the RTC engine's link.
const int rtcStatusBack = 0;
const int rtcStatusLost = 1;
// "OnRtmpConnectStatus": the push to the CDN server.
const int rtmpStatusFailing = 2;
const int rtmpStatusWorks = 3;

} // namespace

LinkWatch::LinkWatch(QObject *parent) : QObject(parent)
{
	EngineEventObserve::SubscribeEvents(this, {"OnRoomStart", "OnRoomStop", "OnClientLogin",
						   "OnClientFailed", "OnClientDisconnect",
						   "OnRTCConnectStatus", "OnRtmpConnectStatus"});
}

void LinkWatch::Set(bool *flag, bool value, bool restoring)
{
	if (*flag == value)
		return;
	// Taken before the write, to compare the whole state. With room and RTC both down, RTC's
	// return sends Changed alone; the room's return then sends Restored as well.
	const bool wasDown = Down();
	*flag = value;
	emit Changed();
	if (restoring && wasDown && !Down())
		emit Restored();
}

void LinkWatch::OnRoomStart(bool, qlonglong)
{
	// A new live starts on links that work.
	rtcDown = false;
	// Cleared directly, so a start sends at most one Changed, from live itself.
	cdnDown = false;
	Set(&live, true, false);
}

void LinkWatch::OnRoomStop(int)
{
	rtcDown = false;
	cdnDown = false;
	// Not a restoring change: a live that ends during an outage must not report its links as back.
	Set(&live, false, false);
}

void LinkWatch::OnClientLogin()
{
	if (roomDown)
		blog(LOG_INFO, "[links]: the room is reached again");
	Set(&roomDown, false, true);
}

void LinkWatch::OnClientFailed(const QString &)
{
	if (!roomDown)
		blog(LOG_INFO, "[links]: the room cannot be reached");
	Set(&roomDown, true, false);
}

void LinkWatch::OnClientDisconnect(const QString &)
{
	if (!roomDown)
		blog(LOG_INFO, "[links]: the room's connection is lost");
	Set(&roomDown, true, false);
}

void LinkWatch::OnRTCConnectStatus(int status)
{
	FollowLiveLink(&rtcDown, status == rtcStatusLost, status == rtcStatusBack,
		       "the real-time connection");
}

void LinkWatch::OnRtmpConnectStatus(int status)
{
	FollowLiveLink(&cdnDown, status == rtmpStatusFailing, status == rtmpStatusWorks,
		       "the push to the server");
}

void LinkWatch::FollowLiveLink(bool *down, bool lost, bool back, const char *link)
{
	// Before a live and after it the live's links carry nothing to the class.
	if (!live || (!lost && !back))
		return;
	if (lost != *down)
		blog(LOG_INFO, "[links]: %s is %s", link, lost ? "lost" : "back");
	Set(down, lost, back);
}
