#include "LoginHistory.h"
#include "LogCapture.h"
#include "ObfuscatedText.h"
#include "ScopedXdgRoots.h"
#include "SmallDisk.h"

#include <safefile/FileNotices.h>
#include <safefile/SafeConfig.h>

#include <QDir>
#include <QFile>

#include <util/config-file.h>
#include <util/util.hpp>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace
{

// global.ini in fresh XDG folders, opened as the program opens it.
class LoginHistoryTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		QDir().mkpath(roots.configFile(""));
		path = roots.configFile("global.ini").toStdString();
	}

	// An empty text is a first start: no file yet.
	void Open(const QByteArray &text)
	{
		if (!text.isEmpty()) {
			QFile file(QString::fromStdString(path));
			ASSERT_TRUE(file.open(QIODevice::WriteOnly));
			file.write(text);
			file.close();
		}
		WriteOptions options;
		options.ownerOnly = true;
		ASSERT_TRUE(config.Open(path, options));
	}

	// What a later run reads from the file.
	std::string Stored(const char *key)
	{
		if (!QFile::exists(QString::fromStdString(path)))
			return "<none>";
		ConfigFile reread;
		EXPECT_EQ(reread.Open(path.c_str(), CONFIG_OPEN_EXISTING), CONFIG_SUCCESS);
		const char *value = config_get_string(reread, "Login", key);
		return value ? value : "<none>";
	}

	ScopedXdgRoots roots;
	std::string path;
	SafeConfig config;
};

} // namespace

TEST(ObfuscatedText, RoundTripsAnyText)
{
	EXPECT_EQ(EncodeObfuscatedText(""), "");
	EXPECT_EQ(DecodeObfuscatedText(""), "");
	for (const QString &text : {QString("top-t"), QString("pässwörd"), QString("密码123"),
				    QString("emoji 🎥 ok"), QString("0123456789abcdef")}) {
		QString encoded = EncodeObfuscatedText(text);
		EXPECT_NE(encoded, text);
		EXPECT_EQ(DecodeObfuscatedText(encoded), text) << text.toStdString();
		QString strict;
		EXPECT_TRUE(DecodeObfuscatedTextStrict(encoded, strict)) << text.toStdString();
		EXPECT_EQ(strict, text);
	}
	// The scrambled bytes are the text's UTF-8 XORed with the key, in Base64:
	// "a" (0x61) ^ "w" (0x77) = 0x16.
	EXPECT_EQ(EncodeObfuscatedText("a"), "Fg==");
	// Characters outside the alphabet are skipped by the lenient decoder.
	EXPECT_EQ(DecodeObfuscatedText("F\ng=="), "a");
}

TEST(ObfuscatedText, StrictDecodingRefusesDamagedValues)
{
	QString plain = "unchanged";
	for (const char *damaged :
	     {"Fg=", "F*g==", "%%%%", "ABCD" /* no UTF-8 once unscrambled */}) {
		EXPECT_FALSE(DecodeObfuscatedTextStrict(damaged, plain)) << damaged;
		EXPECT_EQ(plain, "unchanged");
	}
	// Valid Base64 whose bytes are no UTF-8.
	QByteArray bytes("\xff\xfe", 2);
	const char key[] = "wendr_kox";
	for (int i = 0; i < bytes.size(); i++)
		bytes[i] = char(bytes[i] ^ key[i]);
	EXPECT_FALSE(DecodeObfuscatedTextStrict(QString::fromLatin1(bytes.toBase64()), plain));
}

TEST_F(LoginHistoryTest, ReadsEntriesInOrderSkippingGaps)
{
	Open("[Login]\nCountChannel=6\nchannel1=100001\nchannel2=100002\nchannel4=100003\n"
	     "channel5=100002\nchannel6=12ab\nLastChannel=100002\n");
	LoginHistory history(config);
	history.Load();
	EXPECT_EQ(history.CountChannel(), 6);
	EXPECT_EQ(history.Channels(), (std::vector<std::string>{"100001", "100002", "100003"}));
	EXPECT_EQ(history.LastChannel(), "100002");
}

TEST_F(LoginHistoryTest, CountsThatLieAreHarmless)
{
	struct Case {
		const char *count;
		int read;
		size_t entries;
	} cases[] = {
	    {"-4", 0, 0},
	    {"abc", 0, 0},
	    {"1", 1, 1},
	    {"99999999999", LoginHistory::maxCount, 2},
	};
	for (const Case &c : cases) {
		config.Close();
		Open(QByteArray("[Login]\nchannel1=100001\nchannel2=100002\nCountChannel=") +
		     c.count + "\n");
		LoginHistory history(config);
		history.Load();
		EXPECT_EQ(history.CountChannel(), c.read) << c.count;
		EXPECT_EQ(history.Channels().size(), c.entries) << c.count;
	}
}

TEST_F(LoginHistoryTest, RememberedPasswordStates)
{
	QString scrambled = EncodeObfuscatedText("top-t");
	// 24 bytes of UTF-8 (eight CJK characters) make 32 Base64 characters: a real
	// remembered password, not the old digest form.
	QString long32 = EncodeObfuscatedText("一二三四五六七八");
	ASSERT_EQ(long32.size(), 32);
	Open("[Login]\n100002=" + scrambled.toUtf8() + "\n100003=" + long32.toUtf8() +
	     "\n100004=0123456789abcdef0123456789ABCDEF\n100005=\n100006=@@not-base64@@\n");
	LoginHistory history(config);
	history.Load();

	struct Case {
		const char *channel;
		LoginHistory::Password state;
		QString password;
	} cases[] = {
	    {"100002", LoginHistory::Password::Remembered, "top-t"},
	    {"100003", LoginHistory::Password::Remembered, "一二三四五六七八"},
	    {"100004", LoginHistory::Password::None, ""},
	    {"100005", LoginHistory::Password::None, ""},
	    {"100006", LoginHistory::Password::Damaged, ""},
	    {"100007", LoginHistory::Password::None, ""},
	    {"", LoginHistory::Password::None, ""},
	};
	for (const Case &c : cases) {
		QString password = "typed before";
		EXPECT_EQ(history.RememberedPassword(c.channel, password), c.state) << c.channel;
		EXPECT_EQ(password, c.password) << c.channel;
	}
}

TEST_F(LoginHistoryTest, SaveAppendsNewChannelsAndWritesForTheOwnerOnly)
{
	Open("[Login]\nCountChannel=3\nchannel1=100001\nchannel3=100003\nLastChannel=100001\n");
	LoginHistory history(config);
	history.Load();
	LogCapture log;

	// A known channel keeps its number; the password is remembered.
	ASSERT_TRUE(history.Save("100003", "ppt-t", true));
	EXPECT_EQ(Stored("CountChannel"), "3");
	EXPECT_EQ(Stored("LastChannel"), "100003");
	EXPECT_EQ(DecodeObfuscatedText(QString::fromStdString(Stored("100003"))), "ppt-t");

	// A new one takes the number after the count, gaps or not; not remembered is empty.
	ASSERT_TRUE(history.Save("100002", "top-t", false));
	EXPECT_EQ(Stored("CountChannel"), "4");
	EXPECT_EQ(Stored("channel4"), "100002");
	EXPECT_EQ(Stored("100002"), "");
	EXPECT_EQ(Stored("LastChannel"), "100002");

	struct stat info = {};
	ASSERT_EQ(stat(path.c_str(), &info), 0);
	EXPECT_EQ(info.st_mode & 0777, 0600u);
	EXPECT_FALSE(QFile::exists(QString::fromStdString(path + ".tmp")));
	EXPECT_FALSE(log.ContainsAny({"ppt-t", "top-t"}));

	// The file read again gives the same history.
	LoginHistory reread(config);
	reread.Load();
	EXPECT_EQ(reread.Channels(), (std::vector<std::string>{"100001", "100003", "100002"}));
}

TEST_F(LoginHistoryTest, ChannelsThatAreNoNumbersAreNeverSaved)
{
	Open("");
	LoginHistory history(config);
	history.Load();
	for (const char *channel : {"", "12a", "1 2", "123456789012345678901"})
		EXPECT_FALSE(history.Save(channel, "pw", true)) << channel;
	EXPECT_EQ(Stored("CountChannel"), "<none>");
	EXPECT_TRUE(LoginHistory::IsValidChannel("12345678901234567890"));
}

// Signing in on a full disk used to leave an empty global.ini: now the file saved before
// stays, the save says it failed, and the host is told.
TEST_F(LoginHistoryTest, AFullDiskKeepsGlobalIniAndTellsTheHost)
{
	const QString folder = roots.configFile("");
	SmallDisk disk(folder);
	if (!disk.Mounted())
		GTEST_SKIP() << disk.Problem().toStdString();
	const QByteArray saved = "[General]\nVersion=4.3.1\n\n[Login]\nCountChannel=1\n"
				 "channel1=100001\nLastChannel=100001\n";
	Open(saved);
	std::vector<FileNotice> told;
	SetFileNoticeHandler([&](const FileNotice &notice) { told.push_back(notice); });
	ASSERT_TRUE(disk.Fill());
	LoginHistory history(config);
	history.Load();
	EXPECT_FALSE(history.Save("100002", "top-t", true));
	SetFileNoticeHandler({});

	QFile file(QString::fromStdString(path));
	ASSERT_TRUE(file.open(QIODevice::ReadOnly));
	EXPECT_EQ(file.readAll(), saved);
	ASSERT_EQ(told.size(), 1u);
	EXPECT_EQ(told[0].kind, FileNotice::Kind::SaveFailed);
	EXPECT_EQ(told[0].file, path);
}
