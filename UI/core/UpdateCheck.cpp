#include "UpdateCheck.h"
#include "HttpTask.h"
#include "JsonAccessors.h"
#include "ServiceEndpoints.h"

#include <util/base.h>

#include <jansson.h>

#include <cstdlib>
#include <memory>

const char *const ClientVersion = "4.3.1";

namespace
{

const int checkTimeoutSeconds = 3;

struct JsonDeleter {
	void operator()(json_t *value) const { json_decref(value); }
};
using JsonPtr = std::unique_ptr<json_t, JsonDeleter>;

JsonPtr ParseAnswer(const std::string &text)
{
	json_error_t error;
	return JsonPtr(json_loadb(text.data(), text.size(), JSON_REJECT_DUPLICATES, &error));
}

uint32_t ReadVersionPart(const std::string &part)
{
	if (part.empty())
		return 0;
	return uint32_t(std::strtoul(part.c_str(), nullptr, 0));
}

// The answer of the API host: an array whose first element holds the version.
UpdateCheckCode KeepApiHostAnswer(config_t *config, const std::string &text)
{
	JsonPtr root = ParseAnswer(text);
	if (!root)
		return UpdateCheckUnusable;
	json_t *latest = json_array_get(root.get(), 0);
	const char *version = JsonGetString(latest, "version");
	if (!*version)
		return UpdateCheckUnusable;
	config_set_default_string(config, "General", "LatestVersion", version);
	config_set_default_string(config, "General", "Description",
				  JsonGetString(latest, "description"));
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
	if (!*version)
		return UpdateCheckUnusable;
	config_set_default_string(config, "General", "LatestVersion", version);
	config_set_default_string(config, "General", "Description",
				  JsonGetString(root.get(), "project_description"));
	config_set_default_string(config, "URL", "Download",
				  JsonGetString(root.get(), "project_download"));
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
	std::string answer;
	if (!task.Perform(answer)) {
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

void ParseVersionNumbers(const std::string &text, uint32_t &major, uint32_t &minor,
			 uint32_t &patch)
{
	const size_t first = text.find('.');
	const size_t last = text.rfind('.');
	const size_t afterFirst = first == std::string::npos ? 0 : first + 1;

	major = ReadVersionPart(text.substr(0, first));
	if (first != last)
		minor = ReadVersionPart(text.substr(afterFirst, last - afterFirst));
	else
		minor = ReadVersionPart(text.substr(afterFirst));
	patch = ReadVersionPart(last == std::string::npos ? text : text.substr(last + 1));
}

bool IsNewerVersion(const std::string &latest, const std::string &current)
{
	uint32_t major[2], minor[2], patch[2];
	ParseVersionNumbers(latest, major[0], minor[0], patch[0]);
	ParseVersionNumbers(current, major[1], minor[1], patch[1]);
	// The parts compare as signed numbers.
	auto part = [](uint32_t value) { return int32_t(value); };
	if (part(major[0]) != part(major[1]))
		return part(major[0]) > part(major[1]);
	if (part(minor[0]) != part(minor[1]))
		return part(minor[0]) > part(minor[1]);
	return part(patch[0]) > part(patch[1]);
}
