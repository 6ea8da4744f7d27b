/*
 * Checks what ApplyGlobalConfigDefaults leaves in a libobs config, with and without a client.json
 * in the current directory. The fixture moves the process into a temporary directory; a case may
 * write client.json there, and Load then parses an ini text as the user's values and applies the
 * defaults to it. The assertions read values back and ask whether they are user values or
 * defaults. client.json has to be written before Load, as nothing is applied afterwards.
 */
#include "GlobalConfigDefaults.h"
#include "ServiceAddresses.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <util/config-file.h>
#include <util/util.hpp>

#include <gtest/gtest.h>

#include <string>

namespace {

// Runs each case in its own current directory, where client.json is looked for.
class GlobalConfigDefaultsTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		// The current directory belongs to the whole process, so the old one is kept and restored
		// in TearDown, before the destructor of dir deletes the temporary one.
		previous = QDir::currentPath();
		ASSERT_TRUE(QDir::setCurrent(dir.path()));
	}
	void TearDown() override { QDir::setCurrent(previous); }

	void WriteClientJson(const QByteArray &text)
	{
		// WriteOnly truncates, so a second call replaces the earlier text. The QFile destructor
		// flushes and closes, so the bytes are on disk by the time Load runs.
		QFile file(dir.filePath("client.json"));
		ASSERT_TRUE(file.open(QIODevice::WriteOnly));
		file.write(text);
	}

	void Load(const char *ini)
	{
		// OpenString closes a config opened before, so a case can call Load in a loop without
		// values of the last turn leaking in.
		ASSERT_EQ(config.OpenString(ini), CONFIG_SUCCESS);
		ASSERT_TRUE(ApplyGlobalConfigDefaults(config));
	}

	std::string Get(const char *section, const char *key)
	{
		// config_get_string gives null for a key with neither user value nor default. Get turns
		// that into "", so it cannot tell missing from empty; the config_has_* calls do that.
		const char *value = config_get_string(config, section, key);
		return value ? value : "";
	}

	QTemporaryDir dir;
	QString previous;
	ConfigFile config;
};

} // namespace

TEST_F(GlobalConfigDefaultsTest, BuiltInDefaultsWithoutClientJson)
{
	Load("");
	EXPECT_EQ(Get("General", "Language"), "en-US");
	EXPECT_EQ(config_get_uint(config, "General", "MaxLogs"), 10u);
	EXPECT_EQ(Get("General", "Theme"), "Dark");
	EXPECT_TRUE(config_get_bool(config, "General", "EnableAutoUpdates"));
	EXPECT_FALSE(config_get_bool(config, "General", "DrawScene"));
	EXPECT_EQ(Get("Video", "Renderer"), "Direct3D 11");
	EXPECT_TRUE(config_get_bool(config, "BasicWindow", "SnappingEnabled"));
	EXPECT_FALSE(config_get_bool(config, "BasicWindow", "CenterSnapping"));
	EXPECT_DOUBLE_EQ(config_get_double(config, "BasicWindow", "SnapDistance"), 10.0);
	EXPECT_EQ(Get("URL", "Package"), "KorvoLiveSetup64.exe");
	EXPECT_EQ(Get("URL", "Download"),
		  ServiceAddresses::DownloadFolderUrl() + "KorvoLiveSetup64.exe");
	// The package is fetched over HTTPS, like everything else.
	EXPECT_EQ(Get("URL", "Download").rfind("https://", 0), 0u) << Get("URL", "Download");
	EXPECT_NE(Get("URL", "Update").find("/live/custom/get-version-json?type=winClient&userId="),
		  std::string::npos);
	EXPECT_EQ(Get("URL", "ClientAppId"), "qz7tw2mkp4");
	EXPECT_EQ(Get("URL", "ClientKey"), "k41c9e2b7m05a83fd6q2e9b10c7a4f58");
	EXPECT_NE(Get("URL", "Chat").find("/teacher/pptClient"), std::string::npos);
	EXPECT_NE(Get("URL", "Watch").find("/watch"), std::string::npos);
	// Without client.json this key has no default at all, while an empty JSON object gives it the
	// default false.
	EXPECT_FALSE(config_has_default_value(config, "Customized", "HideNickName"));
	// Unlike the settings above, this one is written as a user value, even from an empty ini.
	EXPECT_TRUE(config_has_user_value(config, "RudorEruza", "CameraFrom"));
	EXPECT_EQ(Get("RudorEruza", "CameraFrom"), "camera");
	// Defaults never become user values.
	EXPECT_FALSE(config_has_user_value(config, "General", "Language"));
}

TEST_F(GlobalConfigDefaultsTest, RunOnlyUserValuesAreRemovedBeforeDefaults)
{
	// A user value wins over a default when read, so an old address left in the ini would hide the
	// new default unless it is removed first.
	Load("[URL]\nUpdate=https://old.example/update\nPackage=old.exe\nDownload=x\n"
	     "[General]\nLatestVersion=9.9.9\nDescription=old\nLanguage=zh-CN\n");
	EXPECT_FALSE(config_has_user_value(config, "URL", "Update"));
	EXPECT_FALSE(config_has_user_value(config, "URL", "Package"));
	EXPECT_FALSE(config_has_user_value(config, "URL", "Download"));
	EXPECT_FALSE(config_has_user_value(config, "General", "LatestVersion"));
	EXPECT_FALSE(config_has_user_value(config, "General", "Description"));
	EXPECT_NE(Get("URL", "Update"), "https://old.example/update");
	// Other user values stay.
	EXPECT_EQ(Get("General", "Language"), "zh-CN");
}

TEST_F(GlobalConfigDefaultsTest, ClientJsonOverridesAddresses)
{
	WriteClientJson(R"({"update": "https://u.example/v", "download": "https://d.example/p.exe",
		"package": "p.exe", "forget": "https://help.example", "drawScene": true,
		"hide_nickname": "Y"})");
	Load("");
	EXPECT_EQ(Get("URL", "Update"), "https://u.example/v");
	EXPECT_EQ(Get("URL", "Download"), "https://d.example/p.exe");
	EXPECT_EQ(Get("URL", "Package"), "p.exe");
	// The single key "forget" feeds all three helper addresses.
	EXPECT_EQ(Get("URL", "AssistantHelper"), "https://help.example");
	EXPECT_EQ(Get("URL", "ZovodaridudHelper"), "https://help.example");
	EXPECT_EQ(Get("URL", "RudoreruzaHelper"), "https://help.example");
	EXPECT_TRUE(config_get_bool(config, "General", "DrawScene"));
	EXPECT_TRUE(config_get_bool(config, "Customized", "HideNickName"));
	// A key that client.json does not carry here: the built-in value holds even though the file
	// was accepted.
	EXPECT_EQ(Get("URL", "ClientAppId"), "qz7tw2mkp4");
}

TEST_F(GlobalConfigDefaultsTest, ClientJsonWithoutKeysGivesEmptyAddresses)
{
	// A valid object without keys still counts as present, so the addresses become empty instead
	// of falling back to the built-in ones.
	WriteClientJson("{}");
	Load("");
	EXPECT_EQ(Get("URL", "Update"), "");
	EXPECT_EQ(Get("URL", "Package"), "");
	EXPECT_FALSE(config_get_bool(config, "General", "DrawScene"));
	EXPECT_TRUE(config_has_default_value(config, "Customized", "HideNickName"));
	EXPECT_FALSE(config_get_bool(config, "Customized", "HideNickName"));
}

TEST_F(GlobalConfigDefaultsTest, OnlyCapitalYHidesTheNickname)
{
	struct Case {
		const char *value;
		bool hidden;
	} cases[] = {{"Y", true}, {"y", false}, {"YES", false}, {"N", false}, {"", false}};
	for (const Case &c : cases) {
		WriteClientJson(QByteArray("{\"hide_nickname\": \"") + c.value + "\"}");
		Load("");
		EXPECT_EQ(config_get_bool(config, "Customized", "HideNickName"), c.hidden)
			<< c.value;
	}
}

TEST_F(GlobalConfigDefaultsTest, BrokenClientJsonCountsAsAbsent)
{
	// In turn: an object cut off in the middle, valid JSON that is an array and not an object, and
	// bytes that are no JSON.
	for (const char *text : {"{\"update\": ", "[1, 2]", "\xff\xfe garbage"}) {
		WriteClientJson(text);
		Load("");
		EXPECT_EQ(Get("URL", "Package"), "KorvoLiveSetup64.exe") << text;
		EXPECT_NE(Get("URL", "Update"), "") << text;
	}
}
