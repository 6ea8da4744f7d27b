/*
 * Puts a room client into a signed-in state and turns what it does into plain strings that tests
 * can compare. Users go in through the client's own parser; recorded events come out through Trace
 * and its requests through Sent. SignIn ends by clearing the trace, so sign-in events do not show
 * up in later checks.
 */
#include "RoomStateFixture.h"
#include "RoomTestAccess.h"

#include <QCoreApplication>

#include <jansson.h>

void RoomStateFixture::SignIn(const char *userType, int interactLimit)
{
	std::string message;
	QJsonObject reply = LoginReply({{"role", userType},
					{"InteractUid", "self"},
					{"teacherNickname", "Self"},
					{"InteractNumLimit", interactLimit}});
	ASSERT_EQ(room->ParseLoginData(Text(reply), message), 0) << message;
	ClearTrace();
}

SharedUserPtr RoomStateFixture::AddUser(const std::string &id, const char *userType,
					const std::string &nick)
{
	json_t *user = json_object();
	json_object_set_new(user, "userId", json_string(id.c_str()));
	json_object_set_new(user, "userType", json_string(userType));
	// The object takes over each new string, so the one json_decref below is enough; an empty nick
	// falls back to the id.
	json_object_set_new(user, "nick", json_string(nick.empty() ? id.c_str() : nick.c_str()));
	SharedUserPtr record = room->ParseUser(id, user);
	json_decref(user);
	return record;
}

std::vector<std::string> RoomStateFixture::Trace() const
{
	std::vector<std::string> trace;
	for (const EventRecorder::Call &call : recorder->calls()) {
		QStringList args;
		for (int i = 0; i < call.values.size(); ++i) {
			const QVariant &value = call.values[i];
			if (value.canConvert<SharedUserPtr>()) {
				SharedUserPtr user = value.value<SharedUserPtr>();
				args << (user ? QString::fromStdString(user->UserUniqueId()) : "null");
			} else {
				// Drops everything up to the first colon: "int:5" gives "5", and text without a
				// colon stays whole because -1 + 1 is 0.
				args << call.args[i].mid(call.args[i].indexOf(':') + 1);
			}
		}
		trace.push_back((call.event + "(" + args.join(",").toUtf8() + ")").toStdString());
	}
	return trace;
}

void RoomStateFixture::ClearTrace()
{
	recorder->clear();
}

std::vector<std::string> RoomStateFixture::Sent() const
{
	std::vector<std::string> sent;
	for (const auto &item : RoomTestAccess::Requests(room))
		sent.push_back(item.first + ":" + item.second);
	return sent;
}

bool RoomStateFixture::AckFront(const std::string &text)
{
	bool acked = RoomTestAccess::AckFront(room, text);
	Drain();
	return acked;
}

void RoomStateFixture::Drain()
{
	// Later passes can pick up events posted by earlier handlers; the loop does not wait for
	// events still to come.
	for (int i = 0; i < 3; ++i)
		QCoreApplication::processEvents(QEventLoop::AllEvents);
}

SharedUserPtr RoomStateFixture::Room(const std::string &uniqueId) const
{
	return room->FindUser(uniqueId);
}
