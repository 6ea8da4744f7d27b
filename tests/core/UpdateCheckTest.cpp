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

	// A fresh configuration whose check the API host (or the client host) answers with
	// body.
	void AnswerWith(bool clientHost, const QString &body)
	{
		service.ClearRules();
		ASSERT_EQ(config.OpenString(""), CONFIG_SUCCESS);
		ASSERT_TRUE(ApplyGlobalConfigDefaults(config));
		if (clientHost)
			UseClientHost();
		service.AddRule({{"path", clientHost ? clientHostPath : apiHostPath},
				 {"body", body},
				 {"content_type", "application/json"}});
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
	EXPECT_FALSE(config_get_bool(config, "General", "UpdateRequired"));
	// The client host's package is fetched over HTTPS.
	EXPECT_TRUE(offer["packageUrl"].toString().startsWith("https://"));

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

// The service marks an update the client must install; either form says so.
TEST_F(UpdateCheckTest, ARequiredUpdateIsKeptAsRequired)
{
	service.Admin("POST", "/admin/update",
		      QJsonObject{{"needUpdate", true}, {"required", true}});
	for (bool clientHost : {false, true}) {
		SCOPED_TRACE(clientHost ? "client host" : "API host");
		ASSERT_EQ(config.OpenString(""), CONFIG_SUCCESS);
		ASSERT_TRUE(ApplyGlobalConfigDefaults(config));
		if (clientHost)
			UseClientHost();
		EXPECT_EQ(QueryLatestVersion(config), UpdateCheckAnswered);
		EXPECT_TRUE(config_get_bool(config, "General", "UpdateRequired"));
		EXPECT_FALSE(config_has_user_value(config, "General", "UpdateRequired"));
	}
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
	    // A version that does not fit the comparison, or is no version at all.
	    {false, R"([{"version": "4294967301.0.0"}])"},
	    {true, R"({"message": "success", "project_version": "4294967301.0.0"})"},
	    {false, R"([{"version": "4.4.0-)"
		    "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"
		    R"("}])"},
	};
	for (const Case &c : cases) {
		ASSERT_NO_FATAL_FAILURE(AnswerWith(c.clientHost, c.body));
		EXPECT_EQ(QueryLatestVersion(config), UpdateCheckUnusable) << c.body;
		EXPECT_EQ(Default("General", "LatestVersion"), "") << c.body;
	}
}

// An answer of most of a megabyte (what the admin API takes) is refused as it arrives,
// with a line that says why: nothing of it is kept and nothing is offered.
TEST_F(UpdateCheckTest, AnAnswerTooLargeIsRefused)
{
	const QByteArray huge(1000 * 1000, '9');
	const struct {
		bool clientHost;
		QByteArray body;
	} cases[] = {
	    {false, R"([{"version": "4.4.0)" + huge + R"("}])"},
	    {true,
	     R"({"message": "success", "project_version": "4.4.0", "project_description": ")" +
		 huge + R"("})"},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.clientHost ? "client host" : "API host");
		ASSERT_NO_FATAL_FAILURE(AnswerWith(c.clientHost, QString::fromLatin1(c.body)));
		LogCapture log;
		EXPECT_EQ(QueryLatestVersion(config), UpdateCheckUnusable);
		EXPECT_EQ(Default("General", "LatestVersion"), "");
		EXPECT_TRUE(log.Contains("[software-update]:the update service's answer is larger "
					 "than 65536 bytes; no update is offered"));
	}
}

// "0x5.0.0" is read as 0.0.0: answered, and nothing newer.
TEST_F(UpdateCheckTest, AHexadecimalVersionIsNoNewerVersion)
{
	ASSERT_NO_FATAL_FAILURE(AnswerWith(false, R"([{"version": "0x5.0.0"}])"));
	EXPECT_EQ(QueryLatestVersion(config), UpdateCheckAnswered);
	EXPECT_FALSE(IsNewerVersion(Default("General", "LatestVersion"), ClientVersion));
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
	// Every part is decimal: a leading 0 is no octal, "0x" no hexadecimal, and a number
	// too large for the comparison is refused rather than wrapped round.
	struct Parts {
		const char *text;
		bool read;
		uint32_t major, minor, patch;
	} const parts[] = {
	    {"4.3.1", true, 4, 3, 1},
	    {"4.10", true, 4, 10, 10},
	    {"5", true, 5, 5, 5},
	    {"4.3.1-beta", true, 4, 3, 1},
	    {"4.08.1", true, 4, 8, 1},
	    {"4.3.09", true, 4, 3, 9},
	    {"0x10.1.2", true, 0, 1, 2},
	    {"4.3.2.7", true, 4, 3, 7},
	    {" 4. 3.+2", true, 4, 3, 2},
	    {"", true, 0, 0, 0},
	    {"2147483647.0.0", true, 2147483647, 0, 0},
	    {"4294967301.0.0", false, 99, 99, 99},
	    {"2147483648.0.0", false, 99, 99, 99},
	    {"4.3.99999999999999999999", false, 99, 99, 99},
	};
	for (const Parts &p : parts) {
		uint32_t major = 99, minor = 99, patch = 99;
		EXPECT_EQ(ParseVersionNumbers(p.text, major, minor, patch), p.read) << p.text;
		EXPECT_EQ(major, p.major) << p.text;
		EXPECT_EQ(minor, p.minor) << p.text;
		EXPECT_EQ(patch, p.patch) << p.text;
	}

	struct Newer {
		const char *latest;
		const char *current;
		bool newer;
	} const comparisons[] = {
	    {"4.3.1", "4.3.1", false},   {"4.3.2", "4.3.1", true},
	    {"4.4.0", "4.3.1", true},    {"5.0.0", "4.3.1", true},
	    {"4.2.9", "4.3.1", false},   {"4.10.0", "4.3.1", true},
	    {"4.08.1", "4.3.1", true},   {"", "4.3.1", false},
	    {"3.99.99", "4.3.1", false}, {"4.3.1-beta", "4.3.1", false},
	    {"4.3.08", "4.3.9", false},  {"4.3.9", "4.3.08", true},
	    {"4.3.09", "4.3.8", true},   {"4294967301.0.0", "4.3.1", false},
	    {"0x5.0.0", "4.3.1", false}, {"2147483647.0.0", "4.3.1", true},
	};
	for (const Newer &n : comparisons)
		EXPECT_EQ(IsNewerVersion(n.latest, n.current), n.newer)
		    << n.latest << " against " << n.current;
}
