/*
 * Chooses a name in a fixed order: the nickname, then the RTC id, then the unique id, with an id
 * placed into the translated "RtcUserName" text.
 */
#include "ParticipantNames.h"

#include "OBSApp.h"

#include <enginekit/LiveEngineUser.h>

QString ParticipantName(const LiveEngineUser &user)
{
	return ParticipantName(user, QString::fromStdString(user.UserNickName()));
}

QString ParticipantName(const LiveEngineUser &user, const QString &nickName)
{
	if (!nickName.isEmpty())
		return nickName;
	const std::string &id = user.GetRtcUid().empty() ? user.UserUniqueId() : user.GetRtcUid();
	if (id.empty())
		return QString();
	return QTStr("RtcUserName").arg(QString::fromStdString(id));
}
