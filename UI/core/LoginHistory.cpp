/*
 * Holds the channel list and the last channel in memory, while passwords stay in the config and
 * are decoded on demand. Load must run before Save, or known channels would be taken for new ones
 * and numbered from 1 again. Save updates the members and the open config first and writes the
 * file last. The config pointer is borrowed and is not closed here.
 */
#include "LoginHistory.h"
#include "ObfuscatedText.h"

#include <safefile/SafeConfig.h>

#include <util/base.h>
#include <util/config-file.h>

#include <algorithm>
#include <cstdio>

namespace
{

const char loginSection[] = "Login";

// The form older versions stored: an MD5 digest, which cannot give the password back.
bool IsHexDigest(const QString &value)
{
	if (value.size() != 32)
		return false;
	return std::all_of(value.begin(), value.end(), [](QChar c) {
		return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
	});
}

} // namespace

LoginHistory::LoginHistory(config_t *config) : config(config) {}

// Digits only also keeps a channel's password key apart from "CountChannel", "LastChannel" and
// "channel1", which share its section.
bool LoginHistory::IsValidChannel(const std::string &channel)
{
	if (channel.empty() || channel.size() > size_t(maxChannelLength))
		return false;
	return std::all_of(channel.begin(), channel.end(),
			   [](char c) { return c >= '0' && c <= '9'; });
}

void LoginHistory::Load()
{
	channels.clear();
	int64_t count = config_get_int(config, loginSection, "CountChannel");
	// Clamped while still 64 bits wide, so a huge stored number cannot wrap in the cast: -5 gives
	// 0 and 5000 gives 1000.
	countChannel = int(std::clamp<int64_t>(count, 0, maxCount));
	const char *last = config_get_string(config, loginSection, "LastChannel");
	lastChannel = last ? last : "";

	for (int n = 1; n <= countChannel; n++) {
		char key[32];
		snprintf(key, sizeof(key), "channel%d", n);
		const char *value = config_get_string(config, loginSection, key);
		std::string channel = value ? value : "";
		if (!IsValidChannel(channel))
			continue;
		if (std::find(channels.begin(), channels.end(), channel) != channels.end())
			continue;
		channels.push_back(channel);
	}
}

LoginHistory::Password LoginHistory::RememberedPassword(const std::string &channel,
							QString &password) const
{
	password.clear();
	if (!IsValidChannel(channel))
		return Password::None;
	const char *stored = config_get_string(config, loginSection, channel.c_str());
	QString value = QString::fromUtf8(stored ? stored : "");
	// The digest test has to come before decoding, because 32 hex digits are also well-formed
	// Base64.
	if (value.isEmpty() || IsHexDigest(value))
		return Password::None;
	QString plain;
	if (!DecodeObfuscatedTextStrict(value, plain) || plain.isEmpty())
		return Password::Damaged;
	password = plain;
	return Password::Remembered;
}

bool LoginHistory::Save(const std::string &channel, const QString &password, bool remember)
{
	if (!IsValidChannel(channel))
		return false;
	if (std::find(channels.begin(), channels.end(), channel) == channels.end()) {
		// The count includes entries that Load skipped, so a gap is not refilled: with channel2 of
		// three malformed, the next key is channel4.
		countChannel++;
		char key[32];
		snprintf(key, sizeof(key), "channel%d", countChannel);
		config_set_string(config, loginSection, key, channel.c_str());
		config_set_int(config, loginSection, "CountChannel", countChannel);
		channels.push_back(channel);
	}
	lastChannel = channel;
	config_set_string(config, loginSection, "LastChannel", channel.c_str());
	// Without remember the empty text overwrites a password stored earlier, so the channel is
	// forgotten.
	QString stored = remember ? EncodeObfuscatedText(password) : QString();
	config_set_string(config, loginSection, channel.c_str(), stored.toUtf8().constData());
	return WriteFile();
}

bool LoginHistory::WriteFile()
{
	// global.ini is written readable by its owner only, and replaced only by a complete
	// file; a failure keeps the one saved before and tells the host.
	if (!SaveConfigSafely(config)) {
		blog(LOG_WARNING, "[login]:saving global.ini failed");
		return false;
	}
	return true;
}
