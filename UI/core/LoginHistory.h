#pragma once

#include <QString>

#include <string>
#include <vector>

struct config_data;
typedef struct config_data config_t;

// The channels signed in to before, kept in the [Login] section of global.ini:
// "CountChannel", "channel1" .. "channelN" in the order first used, "LastChannel", and
// per channel id its remembered password, scrambled, or empty.
class LoginHistory
{
public:
	explicit LoginHistory(config_t *config);

	// Reads the count and the entries. Missing, empty, repeated and malformed entries are
	// skipped; a negative count reads as 0 and at most maxCount numbers are looked at.
	void Load();

	int CountChannel() const { return countChannel; }
	const std::vector<std::string> &Channels() const { return channels; }
	const std::string &LastChannel() const { return lastChannel; }

	enum class Password {
		None,       // not remembered (or the old digest form, which cannot be restored)
		Remembered, // password holds it
		Damaged,    // a value is stored but does not decode
	};
	Password RememberedPassword(const std::string &channel, QString &password) const;

	// After a successful sign-in: appends an unknown channel as the next "channel%d",
	// sets LastChannel and the channel's remembered password (empty unless remember), and
	// saves global.ini readable by its owner only. False when the file was not written
	// (the one saved before is kept, the host told).
	bool Save(const std::string &channel, const QString &password, bool remember);

	// Channel numbers are digits only, at most this long.
	static bool IsValidChannel(const std::string &channel);
	static const int maxChannelLength = 20;
	static const int maxCount = 1000;

private:
	bool WriteFile();

	config_t *config;
	int countChannel = 0;
	std::vector<std::string> channels;
	std::string lastChannel;
};
