#include "GlobalConfigDefaults.h"
#include "HttpTestSupport.h"
#include "LogCapture.h"
#include "UpdateCheck.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <util/config-file.h>
#include <util/util.hpp>

#include <chrono>
#include <string>

namespace
{

const QString apiHostPath = "/live/custom/get-version-json";
const QString clientHostPath = "/api/kvl/korvo/app/package/version/check.do";

// The version check against the local service, on a global configuration with the
// program's defaults (the update address names the service's API host).
class UpdateCheckTest : public LocalServiceTest
{
protected:
	void SetUp() override
	{
		LocalServiceTest::SetUp();
		ASSERT_EQ(config.OpenString(""), CONFIG_SUCCESS);
		ASSERT_TRUE(ApplyGlobalConfigDefaults(config));
	}

	// The update address of a client.json that names another host: the client host's
	// package check answers.
	void UseClientHost()
	{
		config_set_default_string(config, "URL", "Update", "https://updates.other.example/v");
	}

	void OfferUpdate() { service.Admin("POST", "/admin/update", QJsonObject{{"needUpdate", true}}); }

	std::string Default(const char *section, const char *key)
	{
		const char *value = config_get_default_string(config, section, key);
		return value ? value : "";
	}

	ConfigFile config;
};

} // namespace

TEST_F(UpdateCheckTest, ApiHostAnswersTheRunningVersion)
{
	const std::string download = Default("URL", "Download");
	EXPECT_EQ(QueryLatestVersion(config), UpdateCheckAnswered);
	EXPECT_EQ(Default("General", "LatestVersion"), ClientVersion);
	EXPECT_FALSE(IsNewerVersion(Default("General", "LatestVersion"), ClientVersion));
	EXPECT_EQ(Default("URL", "Download"), download);
	// Kept for this run only: nothing would reach global.ini.
	for (const char *key : {"LatestVersion", "Description"})
		EXPECT_FALSE(config_has_user_value(config, "General", key)) << key;

	QJsonArray sent = service.Requests(apiHostPath);
	ASSERT_EQ(sent.size(), 1);
	EXPECT_EQ(sent[0].toObject()["method"].toString(), "POST");
	EXPECT_EQ(sent[0].toObject()["body"].toString(), "project_name=korvoLive&project_type=pc");
}

TEST_F(UpdateCheckTest, NeedUpdateOffersANewerVersionInBothForms)
{
	OfferUpdate();
	QJsonObject offer = service.Admin("GET", "/admin/update").toObject();

	EXPECT_EQ(QueryLatestVersion(config), UpdateCheckAnswered);
	EXPECT_EQ(Default("General", "LatestVersion"), offer["version"].toString().toStdString());
	EXPECT_EQ(Default("General", "Description"), offer["description"].toString().toStdString());
	EXPECT_TRUE(IsNewerVersion(Default("General", "LatestVersion"), ClientVersion));

	UseClientHost();
	config_set_default_string(config, "General", "LatestVersion", "");
	EXPECT_EQ(QueryLatestVersion(config), UpdateCheckAnswered);
	EXPECT_EQ(Default("General", "LatestVersion"), offer["version"].toString().toStdString());
	// The client host names the package to download.
	EXPECT_EQ(Default("URL", "Download"), offer["packageUrl"].toString().toStdString());
	EXPECT_FALSE(config_has_user_value(config, "URL", "Download"));

	QJsonArray sent = service.Requests(clientHostPath);
	ASSERT_EQ(sent.size(), 1);
	QJsonObject body =
	    QJsonDocument::fromJson(sent[0].toObject()["body"].toString().toUtf8()).object();
	EXPECT_EQ(body, (QJsonObject{{"project_name", "korvoLive"},
				     {"project_type", "pc"},
				     {"appId", "qz7tw2mkp4"}}));
}

TEST_F(UpdateCheckTest, UnusableAnswersGiveTwo)
{
	struct Case {
		bool clientHost;
		const char *body;
	} const cases[] = {
	    // The API host answers with an array.
	    {false, R"({"version": "9.9.9"})"},
	    {false, "not json"},
	    {false, R"([{"version": ""}])"},
	    {false, R"([{"version": 5}])"},
	    {false, R"([{"version": "5.0.0", "version": "5.0.1"}])"},
	    {false, "[]"},
	    // The client host says "success" or nothing counts.
	    {true, R"({"message": "fail", "project_version": "9.9.9"})"},
	    {true, R"({"message": "success"})"},
	    {true, R"({"message": "success", "project_version": 9})"},
	    {true, R"([{"version": "9.9.9"}])"},
	};
	for (const Case &c : cases) {
		service.ClearRules();
		ASSERT_EQ(config.OpenString(""), CONFIG_SUCCESS);
		ASSERT_TRUE(ApplyGlobalConfigDefaults(config));
		if (c.clientHost)
			UseClientHost();
		service.AddRule({{"path", c.clientHost ? clientHostPath : apiHostPath},
				 {"body", c.body},
				 {"content_type", "application/json"}});
		EXPECT_EQ(QueryLatestVersion(config), UpdateCheckUnusable) << c.body;
		EXPECT_EQ(Default("General", "LatestVersion"), "") << c.body;
	}
}

TEST_F(UpdateCheckTest, FailedRequestsGiveThreeWithinTheirTimeOut)
{
	LogCapture log;
	service.AddRule({{"path", apiHostPath}, {"status", 500}, {"times", 1}});
	EXPECT_EQ(QueryLatestVersion(config), UpdateCheckFailed);
	EXPECT_TRUE(log.Contains(
	    "[software-update]:check software update failed-[HTTP]:3100000-response:500()"));

	service.AddRule({{"path", apiHostPath}, {"action", "reset"}, {"times", 1}});
	EXPECT_EQ(QueryLatestVersion(config), UpdateCheckFailed);

	// A service that does not answer holds the start for 3 seconds, not longer.
	service.AddRule({{"path", apiHostPath}, {"delay_ms", 8000}, {"times", 1}});
	auto start = std::chrono::steady_clock::now();
	EXPECT_EQ(QueryLatestVersion(config), UpdateCheckFailed);
	EXPECT_LT(SecondsSince(start), 4.5);
	EXPECT_TRUE(log.Contains("[software-update]:check software update failed-[HTTP]:3100028"));
}

TEST(VersionNumbers, PartsAndComparison)
{
	struct Parts {
		const char *text;
		uint32_t major, minor, patch;
	} const parts[] = {
	    {"4.3.1", 4, 3, 1},     {"4.10", 4, 10, 10},	{"5", 5, 5, 5},
	    {"4.3.1-beta", 4, 3, 1}, {"4.08.1", 4, 0, 1},	{"0x10.1.2", 16, 1, 2},
	    {"4.3.2.7", 4, 3, 7},    {" 4. 3.+2", 4, 3, 2}, {"", 0, 0, 0},
	};
	for (const Parts &p : parts) {
		uint32_t major = 99, minor = 99, patch = 99;
		ParseVersionNumbers(p.text, major, minor, patch);
		EXPECT_EQ(major, p.major) << p.text;
		EXPECT_EQ(minor, p.minor) << p.text;
		EXPECT_EQ(patch, p.patch) << p.text;
	}

	struct Newer {
		const char *latest;
		bool newer;
	} const against431[] = {
	    {"4.3.1", false}, {"4.3.2", true}, {"4.4.0", true},	  {"5.0.0", true},
	    {"4.2.9", false}, {"4.10.0", true}, {"4.08.1", false}, {"", false},
	    {"3.99.99", false}, {"4.3.1-beta", false},
	};
	for (const Newer &n : against431)
		EXPECT_EQ(IsNewerVersion(n.latest, "4.3.1"), n.newer) << n.latest;
}
