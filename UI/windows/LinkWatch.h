#pragma once

#include <QObject>
#include <QString>

// Whether what the host does reaches the class, from the hub's events: the room's
// connection (chat, the stage, documents; lost when the room client fails to connect or
// reconnects, back at its next login) and, while live, the links that carry the picture:
// the RTC engine's (lost and back as the RTC output reports it) and the push to the CDN
// server (failing and working again as the output reports it). GUI thread.
class LinkWatch : public QObject
{
	Q_OBJECT

public:
	explicit LinkWatch(QObject *parent = nullptr);

	bool Live() const { return live; }
	bool RoomDown() const { return roomDown; }
	bool RtcDown() const { return live && rtcDown; }
	bool CdnDown() const { return live && cdnDown; }
	// A link the class depends on is down.
	bool Down() const { return RoomDown() || RtcDown() || CdnDown(); }

signals:
	// Any change of the state above.
	void Changed();
	// The links came back: nothing is down any more because a lost link returned (not
	// because the live ended).
	void Restored();

public slots:
	// Hub events.
	void OnRoomStart(bool success, qlonglong startTime);
	void OnRoomStop(int code);
	void OnClientLogin();
	void OnClientFailed(const QString &message);
	void OnClientDisconnect(const QString &message);
	void OnRTCConnectStatus(int status);
	void OnRtmpConnectStatus(int status);

private:
	void Set(bool *flag, bool value, bool restoring);
	// A link of the live reported lost or back (neither: nothing to follow).
	void FollowLiveLink(bool *down, bool lost, bool back, const char *link);

	bool live = false;
	bool roomDown = false;
	bool rtcDown = false;
	bool cdnDown = false;
};
