#include "LinkWatch.h"
#include "EngineEventObserve.h"

#include <obs.h>

namespace
{

// "OnRTCConnectStatus": the RTC engine's link.
const int rtcStatusBack = 0;
const int rtcStatusLost = 1;

} // namespace

LinkWatch::LinkWatch(QObject *parent) : QObject(parent)
{
	EngineEventObserve::SubscribeEvents(this, {"OnRoomStart", "OnRoomStop", "OnClientLogin",
						   "OnClientFailed", "OnClientDisconnect",
						   "OnRTCConnectStatus"});
}

void LinkWatch::Set(bool *flag, bool value, bool restoring)
{
	if (*flag == value)
		return;
	const bool wasDown = Down();
	*flag = value;
	emit Changed();
	if (restoring && wasDown && !Down())
		emit Restored();
}

void LinkWatch::OnRoomStart(bool, qlonglong)
{
	// A new live starts on a link that works.
	rtcDown = false;
	Set(&live, true, false);
}

void LinkWatch::OnRoomStop(int)
{
	rtcDown = false;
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
	// Before a live and after it the engine's link carries nothing to the class.
	if (!live)
		return;
	if (status == rtcStatusLost) {
		if (!rtcDown)
			blog(LOG_INFO, "[links]: the real-time connection is lost");
		Set(&rtcDown, true, false);
	} else if (status == rtcStatusBack) {
		if (rtcDown)
			blog(LOG_INFO, "[links]: the real-time connection is back");
		Set(&rtcDown, false, true);
	}
}
