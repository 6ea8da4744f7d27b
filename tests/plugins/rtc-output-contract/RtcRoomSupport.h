#pragma once

// What the RTC output tests against the local service's room share: the room as the admin
// API shows it, simulated guests, and a window of remote tiles read back from the X server.

#include "RemoteTile.h"

#include "LocalService.h"

#include <QDir>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

inline QJsonObject RoomOf(const LocalService &service, const QString &room)
{
	return service.Admin("GET", "/admin/rtc/rooms/" + room).toObject();
}

inline void GuestAction(const LocalService &service, const QString &room, QJsonObject action)
{
	action["roomId"] = room;
	service.Admin("POST", "/admin/rtc/user", action);
}

// The users a mix the room was given lists, in order.
inline QStringList MixUserIds(const QJsonObject &mix)
{
	QStringList ids;
	for (const QJsonValue &user : mix["users"].toArray())
		ids << user.toObject()["userId"].toString();
	return ids;
}

// The room drops the host's link and a guest leaves before the host is back; the host's
// push, added again, must mix only the users still there. The mix the room got with it.
inline QJsonObject MixAddedAgainAfterAGuestLeftMeanwhile(const LocalService &service,
							 const QString &room, const QString &guest)
{
	auto mixes = [&] { return RoomOf(service, room)["mixes"].toArray(); };
	const int before = mixes().size();
	service.Admin("POST", "/admin/rtc/drop",
		      QJsonObject{{"roomId", room}, {"refuse_connections", 1}});
	GuestAction(service, room, {{"uid", guest}, {"action", "leave"}});
	if (!QTest::qWaitFor([&] { return mixes().size() > before; }, 8000))
		return QJsonObject();
	return mixes()[before].toObject();
}

// What the log lines tell of a lost room link and the way back, in order: each line that
// says the link was lost (the vendors' words) or that the client is back in the room, as
// those words, joined by '|'.
inline std::string RejoinStory(const std::vector<std::string> &lines)
{
	std::string story;
	for (const std::string &line : lines)
		for (const char *words :
		     {"connection-lost", "connection lost, rejoining", "re join success"})
			if (line.find(words) != std::string::npos)
				story += (story.empty() ? "" : "|") + std::string(words);
	return story;
}

// A guest of the room that joins and publishes its camera.
inline void GuestJoinsAndPublishes(const LocalService &service, const QString &room,
				   const QString &uid)
{
	GuestAction(service, room, {{"uid", uid}, {"action", "join"}});
	GuestAction(service, room, {{"uid", uid}, {"action", "publish"}});
}

// The ways the room puts a member out for good.
enum ThrowOut {
	RemovedFromTheRoom,
	// Dropped, and every join refused (5002) while it comes back.
	RejoinRefused,
};
const char *const throwOutNames[] = {"removed from the room", "rejoin refused"};

inline void ThrowOutOfRoom(const LocalService &service, const QString &room, const QString &uid,
			   int way)
{
	if (way == RemovedFromTheRoom) {
		service.Admin("POST", "/admin/rtc/kick",
			      QJsonObject{{"roomId", room}, {"uid", uid}, {"code", 5010}});
		return;
	}
	service.Admin("POST", "/admin/rtc/settings", QJsonObject{{"refuse_join", 5002}});
	service.Admin("POST", "/admin/rtc/drop", QJsonObject{{"roomId", room}});
}

// Remote tiles side by side in one frameless window.
class RemoteTileRow : public QWidget
{
public:
	explicit RemoteTileRow(const QStringList &userIds)
	{
		setWindowFlags(Qt::FramelessWindowHint);
		setStyleSheet("background: #15161a;");
		auto *layout = new QHBoxLayout(this);
		layout->setContentsMargins(12, 12, 12, 12);
		layout->setSpacing(12);
		for (const QString &uid : userIds) {
			auto *tile = new RemoteTile(uid);
			tile->setParent(this);
			tile->setFixedSize(400, 260);
			layout->addWidget(tile);
			tiles.push_back(tile);
		}
		move(40, 40);
	}

	std::vector<RemoteTile *> tiles;
};

// Waits until each tile's surface shows a moving picture; then saves the row's picture as
// <build>/screenshots/<name>.png. False, with the reason, when a tile stays flat or still.
inline testing::AssertionResult TilesShowPictures(RemoteTileRow &row, const QString &name)
{
	for (RemoteTile *tile : row.tiles) {
		QImage first, later;
		if (!QTest::qWaitFor([&] { return Colours(first = Grab(tile->surface)) > 20; }, 5000))
			return testing::AssertionFailure()
			       << tile->caption->text().toStdString() << " shows a flat fill ("
			       << Colours(first) << " colours)";
		if (!QTest::qWaitFor([&] { return (later = Grab(tile->surface)) != first; }, 5000))
			return testing::AssertionFailure()
			       << tile->caption->text().toStdString() << " does not move";
	}
	const QString folder = qEnvironmentVariable("KORVO_BINARY_DIR", ".") + "/screenshots";
	QDir().mkpath(folder);
	Grab(&row).save(folder + "/" + name + ".png");
	return testing::AssertionSuccess();
}
