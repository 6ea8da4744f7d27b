/*
 * Sends the current run's log text to the service as a signed form post and blocks until that
 * ends. Upload reads the file through ReadLogFile, wraps the text in JSON, signs the request once
 * and repeats it until AnswersCode200 accepts a reply, the attempts run out or the deadline
 * passes. Each attempt's timeout and each pause are cut to the time left, so the bounds held in
 * the two atomics limit the whole loop.
 */
#include "LogUpload.h"
#include "HttpTask.h"
#include "JsonRef.h"
#include "LoginData.h"
#include "ServiceEndpoints.h"
#include "UpdateCheck.h"

#include <obs.h>
#include <util/bmem.h>
#include <util/platform.h>

#include <jansson.h>

#include <enginekit/EngineHelpers.h>
#include <enginekit/EngineLog.h>
#include <enginekit/EnginePaths.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>

namespace
{

const char logType[] = "51";
const int64_t defaultTotalMs = 30000;
const int64_t defaultAttemptMs = 10000;
std::atomic<int64_t> totalBoundMs{defaultTotalMs};
std::atomic<int64_t> attemptBoundMs{defaultAttemptMs};

struct DataRelease {
	void operator()(obs_data_t *data) const { obs_data_release(data); }
};
struct TextRelease {
	void operator()(char *text) const { bfree(text); }
};

bool AnswersCode200(const std::string &reply)
{
	json_error_t error;
	const JsonRef root(json_loads(reply.c_str(), 0, &error));
	json_t *code = root ? json_object_get(root.get(), "code") : nullptr;
	// Only a JSON integer counts; the text "200" or a reply that does not parse leads to another
	// attempt.
	return json_is_integer(code) && json_integer_value(code) == 200;
}

using Clock = std::chrono::steady_clock;

int64_t MsLeft(Clock::time_point deadline)
{
	// Negative once the deadline has passed; the callers test for that.
	return std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now())
	    .count();
}

} // namespace

void LogUpload::SetBounds(int64_t totalMs, int64_t attemptMs)
{
	totalBoundMs = totalMs > 0 ? totalMs : defaultTotalMs;
	attemptBoundMs = attemptMs > 0 ? attemptMs : defaultAttemptMs;
}

char *LogUpload::ReadLogFile(const char *folder, const char *name)
{
	// Without a name the path would be the folder itself.
	if (!name || !*name)
		return nullptr;
	char buffer[512];
	std::string relative = std::string(folder) + "/logs";
	if (GetProgramDataPath(buffer, sizeof(buffer), relative.c_str()) <= 0)
		return nullptr;
	std::string path = std::string(buffer) + "/" + name;
	char *text = os_quick_read_utf8_file(path.c_str());
	if (!text)
		blog(LOG_WARNING, "Failed to read log file %s", path.c_str());
	return text;
}

// The destroying thread (the GUI thread at program end).
void LogUpload::Upload(const LoginData &loginData)
{
	std::unique_ptr<char, TextRelease> text(ReadLogFile("korvolive-studio", GetCurrentLog()));
	if (!text || !*text)
		return;

	std::unique_ptr<obs_data_t, DataRelease> data(obs_data_create());
	const std::string description =
	    std::string("version=") + ClientVersion + "timeStampe=" + CurrentDateTimeString();
	obs_data_set_string(data.get(), "description", description.c_str());
	obs_data_set_string(data.get(), "content", text.get());
	// The text belongs to the data object, which therefore has to outlive the loop that posts it.
	const char *json = obs_data_get_json(data.get());
	if (!json || !*json) {
		blog(LOG_ERROR, "Failed to get JSON data for log upload");
		return;
	}

	// The sign carries the secret; the request sends only the application id.
	const std::string ts = std::to_string(GetCurrentTimestampMS());
	const std::string &secret = loginData.appSecret;
	// Made once with ts, so every attempt sends the same timestamp and sign; a fresh timestamp in
	// the form alone would no longer match the sign.
	const std::string sign = GenerateMd5(secret + "appId" + loginData.appId + "ltype" +
						 logType + "timestamp" + ts + secret,
					     true);
	const std::string url = "https://" + ServiceEndpoints::Current().apiHost +
				"/live/v2/channels/" + urlEncode(loginData.channelId) + "/elog";

	// A steady clock keeps the bound true when the system time is changed.
	const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(totalBoundMs);
	std::string reply;
	for (int attempt = 0; attempt < maxAttempts; ++attempt) {
		const int64_t left = MsLeft(deadline);
		if (left <= 0)
			break;
		HttpTask task(url, HttpMethod::PostForm);
		task.formFields = {{"log", json},
				   {"timestamp", ts},
				   {"sign", sign},
				   {"ltype", logType},
				   {"appId", loginData.appId}};
		const int64_t attemptMs = std::min<int64_t>(attemptBoundMs, left);
		// Rounded up to whole seconds and at least 1: with 2300 ms left, (2300 + 999) / 1000 gives
		// 3. The last attempt can thus overrun the deadline by just under a second.
		task.timeoutSeconds = int32_t(std::max<int64_t>(1, (attemptMs + 999) / 1000));
		task.attempts = 1;
		if (task.Perform(reply) && AnswersCode200(reply))
			break;
		const int64_t pause = std::min<int64_t>(retryDelayMs, MsLeft(deadline));
		// The time left may be negative here, which the unsigned cast would turn into a huge
		// sleep.
		if (pause > 0)
			os_sleep_ms(uint32_t(pause));
	}
	blog(LOG_INFO, "upload log result: %s", reply.c_str());
}
