#include "UpdateCheck.h"
#include "HttpTask.h"
#include "JsonAccessors.h"
#include "ServiceEndpoints.h"

#include <util/base.h>

#include <jansson.h>

#include <cctype>
#include <climits>
#include <cstring>
#include <memory>

const char *const ClientVersion = "4.3.1";

namespace
{

const int checkTimeoutSeconds = 3;
// Far more than a version and its description take; a larger answer is no answer.
const int64_t maxAnswerBytes = 64 * 1024;
// "4.3.1", "10.20.30-beta.2": a longer text is no version.
const size_t maxVersionLength = 64;

struct JsonDeleter {
	void operator()(json_t *value) const { json_decref(value); }
};
using JsonPtr = std::unique_ptr<json_t, JsonDeleter>;

JsonPtr ParseAnswer(const std::string &text)
{
	json_error_t error;
	return JsonPtr(json_loadb(text.data(), text.size(), JSON_REJECT_DUPLICATES, &error));
}

// A part of a version, read as a decimal number: leading blanks and a "+" are skipped and
// the digits end at the first other character ("1-beta" is 1, "08" is 8, "0x5" is 0); no
// digit at all reads 0. False for a number beyond what the comparison holds, which is
// never wrapped round into a small one.
bool ReadVersionPart(const std::string &part, uint32_t &value)
{
	size_t at = 0;
	while (at < part.size() && std::isspace(static_cast<unsigned char>(part[at])))
		at++;
	if (at < part.size() && part[at] == '+')
		at++;
	uint64_t number = 0;
	for (; at < part.size() && part[at] >= '0' && part[at] <= '9'; at++) {
		number = number * 10 + uint64_t(part[at] - '0');
		if (number > uint64_t(INT32_MAX))
			return false;
	}
	value = uint32_t(number);
	return true;
}

// The answer's version, when it is one this client can compare.
bool IsReadableVersion(const char *version)
{
	uint32_t major, minor, patch;
	const size_t length = std::strlen(version);
	if (length > maxVersionLength || !ParseVersionNumbers(version, major, minor, patch)) {
		blog(LOG_WARNING,
		     "[software-update]:the offered version '%.*s%s' is not a version number; no "
		     "update is offered",
		     32, version, length > 32 ? "..." : "");
		return false;
	}
	return true;
}

// The answer of the API host: an array whose first element holds the version.
UpdateCheckCode KeepApiHostAnswer(config_t *config, const std::string &text)
{
	JsonPtr root = ParseAnswer(text);
	if (!root)
		return UpdateCheckUnusable;
	json_t *latest = json_array_get(root.get(), 0);
	const char *version = JsonGetString(latest, "version");
	if (!*version || !IsReadableVersion(version))
		return UpdateCheckUnusable;
	config_set_default_string(config, "General", "LatestVersion", version);
	config_set_default_string(config, "General", "Description",
				  JsonGetString(latest, "description"));
	config_set_default_bool(config, "General", "UpdateRequired",
				std::strcmp(JsonGetString(latest, "required"), "Y") == 0);
	return UpdateCheckAnswered;
}

// The answer of the client host: an object with a message, the version and the package.
UpdateCheckCode KeepClientHostAnswer(config_t *config, const std::string &text)
{
	JsonPtr root = ParseAnswer(text);
	if (!root)
		return UpdateCheckUnusable;
	if (std::string(JsonGetString(root.get(), "message")) != "success")
		return UpdateCheckUnusable;
	const char *version = JsonGetString(root.get(), "project_version");
	if (!*version || !IsReadableVersion(version))
		return UpdateCheckUnusable;
	config_set_default_string(config, "General", "LatestVersion", version);
	config_set_default_string(config, "General", "Description",
				  JsonGetString(root.get(), "project_description"));
	config_set_default_string(config, "URL", "Download",
				  JsonGetString(root.get(), "project_download"));
	const bool required = std::strcmp(JsonGetString(root.get(), "project_required"), "Y") == 0;
	config_set_default_bool(config, "General", "UpdateRequired", required);
	return UpdateCheckAnswered;
}

} // namespace

std::string MakePackageCheckUrl(const std::string &host)
{
	return host + "/api/kvl/korvo/app/package/version/check.do";
}

UpdateCheckCode QueryLatestVersion(config_t *config)
{
	const char *appId = config_get_string(config, "URL", "ClientAppId");
	const char *updateUrl = config_get_default_string(config, "URL", "Update");
	std::string update = updateUrl ? updateUrl : "";

	// The form of the question decides how its answer reads, even where both services
	// share one host.
	const bool apiHost = update.find(ServiceEndpoints::Current().apiHost) != std::string::npos;
	std::string url;
	std::string body;
	if (apiHost) {
		url = update;
		body = "project_name=korvoLive&project_type=pc";
	} else {
		const char *clientHost = config_get_string(config, "URL", "ClientHost");
		url = MakePackageCheckUrl(clientHost ? clientHost : "");
		body = std::string("{\"project_name\":\"korvoLive\",\"project_type\":\"pc\",") +
		       "\"appId\":\"" + (appId ? appId : "") + "\"}";
	}

	HttpTask task(url, HttpMethod::PostJson);
	task.body = body;
	task.timeoutSeconds = checkTimeoutSeconds;
	task.maxDownloadBytes = maxAnswerBytes;
	std::string answer;
	if (!task.Perform(answer)) {
		if (task.ReplyTooLarge()) {
			blog(LOG_WARNING,
			     "[software-update]:the update service's answer is larger than %d "
			     "bytes; no update is offered",
			     int(maxAnswerBytes));
			return UpdateCheckUnusable;
		}
		blog(LOG_INFO, "[software-update]:check software update failed-%s", answer.c_str());
		return UpdateCheckFailed;
	}

	UpdateCheckCode code = apiHost ? KeepApiHostAnswer(config, answer)
				       : KeepClientHostAnswer(config, answer);
	if (code != UpdateCheckAnswered)
		return code;
	const char *latest = config_get_default_string(config, "General", "LatestVersion");
	return latest && *latest ? UpdateCheckAnswered : UpdateCheckUnusable;
}

bool ParseVersionNumbers(const std::string &text, uint32_t &major, uint32_t &minor, uint32_t &patch)
{
	const size_t first = text.find('.');
	const size_t last = text.rfind('.');
	const size_t afterFirst = first == std::string::npos ? 0 : first + 1;

	const std::string majorText = text.substr(0, first);
	const std::string minorText =
	    first != last ? text.substr(afterFirst, last - afterFirst) : text.substr(afterFirst);
	const std::string patchText = last == std::string::npos ? text : text.substr(last + 1);
	uint32_t parts[3];
	if (!ReadVersionPart(majorText, parts[0]) || !ReadVersionPart(minorText, parts[1]) ||
	    !ReadVersionPart(patchText, parts[2]))
		return false;
	major = parts[0];
	minor = parts[1];
	patch = parts[2];
	return true;
}

bool IsNewerVersion(const std::string &latest, const std::string &current)
{
	uint32_t major[2], minor[2], patch[2];
	// A version that cannot be read is never newer.
	if (!ParseVersionNumbers(latest, major[0], minor[0], patch[0]))
		return false;
	if (!ParseVersionNumbers(current, major[1], minor[1], patch[1]))
		return true;
	// The parts compare as signed numbers.
	auto part = [](uint32_t value) { return int32_t(value); };
	if (part(major[0]) != part(major[1]))
		return part(major[0]) > part(major[1]);
	if (part(minor[0]) != part(minor[1]))
		return part(minor[0]) > part(minor[1]);
	return part(patch[0]) > part(patch[1]);
}
