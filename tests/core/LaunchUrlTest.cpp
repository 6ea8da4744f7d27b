#include "LaunchUrl.h"
#include "ServiceAddresses.h"

#include <util/config-file.h>

#include <gtest/gtest.h>

#include <string>

namespace
{

struct SignInCase {
	const char *url;
	const char *channel;
	const char *password;
	const char *keptUrl;
	const char *logged;
};

} // namespace

// Every form a launch URL comes in: what the sign-in gets, what the program keeps of the
// URL and what the log shows of it.
TEST(LaunchUrl, FormsGiveChannelPasswordAndMaskedLogLine)
{
	const SignInCase cases[] = {
	    // The plain form with one slash, as it always parsed.
	    {"korvolive:/100001&alone-t", "100001", "alone-t", "100001&alone-t",
	     "korvolive:/100001&***"},
	    // The usual "scheme://" form, with and without the "/" browsers add.
	    {"korvolive://100002&top-t", "100002", "top-t", "100002&top-t",
	     "korvolive://100002&***"},
	    {"korvolive://100002&top-t/", "100002", "top-t", "100002&top-t",
	     "korvolive://100002&***/"},
	    {"korvolive:/100001&alone-t/", "100001", "alone-t", "100001&alone-t",
	     "korvolive:/100001&***/"},
	    // A password that holds "&" or "/" keeps them.
	    {"korvolive://100001&a&b/c", "100001", "a&b/c", "100001&a&b/c",
	     "korvolive://100001&***"},
	    // No "/" or no "&": nothing to sign in with, and still nothing logged after "&".
	    {"korvolive:100001&alone-t", "", "", "korvolive:100001&alone-t",
	     "korvolive:100001&***"},
	    {"korvolive://100001", "", "", "100001", "korvolive://100001"},
	    {"korvolive://100001&", "100001", "", "100001&", "korvolive://100001&"},
	    // The open platform's form stays whole; its values come from the query.
	    {"korvolive://pdn/start?channelId=100003&passwd=ppt-t&role=1", "100003", "ppt-t",
	     "korvolive://pdn/start?channelId=100003&passwd=ppt-t&role=1",
	     "korvolive://pdn/start?channelId=100003&passwd=***&role=1"},
	    {"korvolive://pdn?passwd=ppt-t&channelId=100003/", "100003", "ppt-t",
	     "korvolive://pdn?passwd=ppt-t&channelId=100003/",
	     "korvolive://pdn?passwd=***&channelId=100003/"},
	    {"korvolive://pdn?channelId=100003", "100003", "", "korvolive://pdn?channelId=100003",
	     "korvolive://pdn?channelId=100003"},
	    // Under the customer's host the open platform's form has the path "/pdn".
	    {"korvolive://cust.korvo.live/pdn?channelId=7&passwd=p7", "7", "p7",
	     "korvolive://cust.korvo.live/pdn?channelId=7&passwd=p7",
	     "korvolive://cust.korvo.live/pdn?channelId=7&passwd=***"},
	    // "pdn" elsewhere than the host is no sign of the open platform: a password may
	    // hold it.
	    {"korvolive://100001&apdnb", "100001", "apdnb", "100001&apdnb",
	     "korvolive://100001&***"},
	    {"korvolive:/100001&pdn", "100001", "pdn", "100001&pdn", "korvolive:/100001&***"},
	    {"korvolive://100001&x/pdn?channelId=9", "100001", "x/pdn?channelId=9",
	     "100001&x/pdn?channelId=9", "korvolive://100001&***"},
	    // A second password value is hidden as well.
	    {"korvolive://pdn?channelId=1&passwd=one&x=1&passwd=two", "1", "one",
	     "korvolive://pdn?channelId=1&passwd=one&x=1&passwd=two",
	     "korvolive://pdn?channelId=1&passwd=***&x=1&passwd=***"},
	    // The password's key in any case is the password, for the sign-in and the log.
	    {"korvolive://PDN?channelId=100001&Passwd=SECRETUPPER", "100001", "SECRETUPPER",
	     "korvolive://PDN?channelId=100001&Passwd=SECRETUPPER",
	     "korvolive://PDN?channelId=100001&Passwd=***"},
	    {"korvolive://pdn?PASSWD=one&channelId=1&x=1&pAsSwD=two", "1", "one",
	     "korvolive://pdn?PASSWD=one&channelId=1&x=1&pAsSwD=two",
	     "korvolive://pdn?PASSWD=***&channelId=1&x=1&pAsSwD=***"},
	    {"korvolive://cust.korvo.live/pdn?channelId=7&PassWD=p7", "7", "p7",
	     "korvolive://cust.korvo.live/pdn?channelId=7&PassWD=p7",
	     "korvolive://cust.korvo.live/pdn?channelId=7&PassWD=***"},
	};
	for (const SignInCase &c : cases) {
		LaunchSignIn signIn = ParseLaunchSignIn(c.url);
		EXPECT_EQ(signIn.channel, c.channel) << c.url;
		EXPECT_EQ(signIn.password, c.password) << c.url;
		EXPECT_EQ(signIn.url, c.keptUrl) << c.url;
		EXPECT_EQ(MaskLaunchUrl(c.url), c.logged) << c.url;
	}
}

// A launch URL comes from any web page, of any length: it is read in one pass (a recursive
// matcher overflowed the stack on a value of some 30,000 characters), and one with a value
// or a length beyond what any real link has is refused with a reason that shows none of
// its values.
TEST(LaunchUrl, OverlongLinksAreReadAndRefusedWithoutTheirValues)
{
	const std::string longPassword(120000, 'S');
	const std::string longChannel(120000, '7');
	const std::string padding(2048, 'x');
	const struct {
		std::string url;
		std::string channel;
		std::string password;
		const char *refusal; // empty: the link is used
	} cases[] = {
	    {"korvolive://pdn?channelId=100001&passwd=" + longPassword, "100001", longPassword,
	     "a \"korvolive\" link: its password holds 120000 characters, more than 256"},
	    {"korvolive://pdn?channelId=" + longChannel + "&passwd=p", longChannel, "p",
	     "a \"korvolive\" link: its channel holds 120000 characters, more than 256"},
	    {"korvolive://100001&" + longPassword, "100001", longPassword,
	     "a \"korvolive\" link: its password holds 120000 characters, more than 256"},
	    {"korvolive://" + longChannel + "&p", longChannel, "p",
	     "a \"korvolive\" link: its channel holds 120000 characters, more than 256"},
	    // At the limits and just past them.
	    {"korvolive://pdn?channelId=1&passwd=" + std::string(256, 'S'), "1",
	     std::string(256, 'S'), ""},
	    {"korvolive://pdn?channelId=1&passwd=" + std::string(257, 'S'), "1",
	     std::string(257, 'S'),
	     "a \"korvolive\" link: its password holds 257 characters, more than 256"},
	    {"korvolive://pdn?channelId=1&passwd=p&x=" + padding.substr(0, 2048 - 39), "1", "p",
	     ""},
	    {"korvolive://pdn?channelId=1&passwd=p&x=" + padding.substr(0, 2049 - 39), "1", "p",
	     "a \"korvolive\" link: it holds 2049 characters, more than 2048"},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.url.substr(0, 60) + " (" + std::to_string(c.url.size()) + ")");
		const LaunchSignIn signIn = ParseLaunchSignIn(c.url);
		EXPECT_EQ(signIn.channel, c.channel);
		EXPECT_EQ(signIn.password, c.password);
		const std::string masked = MaskLaunchUrl(c.url);
		EXPECT_NE(masked.find("***"), std::string::npos);
		if (c.password.size() > 1)
			EXPECT_EQ(masked.find(c.password), std::string::npos);
		EXPECT_EQ(LaunchUrlRefusal(c.url), c.refusal);
	}
	// The query reader alone, as it was reached when the program crashed.
	EXPECT_EQ(
	    GetQueryValue("korvolive://pdn?passwd=" + longPassword + "&channelId=9", "passwd"),
	    longPassword);
	EXPECT_EQ(GetQueryValue("korvolive://pdn?channelId=" + longChannel, "channelId"),
		  longChannel);
}

TEST(LaunchUrl, CredentialsFollowTheUrlForThisRunOnly)
{
	struct Case {
		const char *url;
		bool openPlatform;
	} const cases[] = {
	    {"korvolive://100001&alone-t", false},
	    {"korvolive://pdn?channelId=1&passwd=p", true},
	    {"korvolive://pdn/start?channelId=1&passwd=p", true},
	    // The customer's own host wins over "pdn".
	    {"korvolive://cust.korvo.live/pdn?channelId=1&passwd=p", false},
	    // Only the host counts, never text elsewhere, such as a password.
	    {"korvolive://100001&apdnb", false},
	    {"korvolive://pdn?channelId=1&passwd=cust.korvo.live", true},
	};
	for (const Case &c : cases) {
		config_t *config = nullptr;
		ASSERT_EQ(config_open_string(&config, ""), CONFIG_SUCCESS);
		ApplyLaunchUrlCredentials(config, c.url);
		const std::string appId = config_get_string(config, "URL", "ClientAppId");
		const std::string key = config_get_string(config, "URL", "ClientKey");
		const std::string host = config_get_string(config, "URL", "ClientHost");
		if (c.openPlatform) {
			EXPECT_EQ(appId, "4e1fa07d3b") << c.url;
			EXPECT_EQ(key, "e52b8c1d09f7a46e3b1c85d2907fa6c4") << c.url;
			EXPECT_EQ(host, ServiceAddresses::OpenApiEndpoint()) << c.url;
		} else {
			EXPECT_EQ(appId, "qz7tw2mkp4") << c.url;
			EXPECT_EQ(key, "k41c9e2b7m05a83fd6q2e9b10c7a4f58") << c.url;
			EXPECT_EQ(host, ServiceAddresses::ManagerEndpoint()) << c.url;
		}
		for (const char *name : {"ClientAppId", "ClientKey", "ClientHost"})
			EXPECT_FALSE(config_has_user_value(config, "URL", name)) << c.url << " " << name;
		config_close(config);
	}
}
