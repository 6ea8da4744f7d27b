#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

typedef void CURL;
typedef void CURLM;

enum class HttpMethod : uint32_t {
	Get = 0,
	PostJson = 1,
	Delete = 2,
	PostForm = 3,
	Download = 4,
};

// Bytes received so far, bytes expected (0 while unknown), and the task's progressUser.
typedef void (*HttpProgressCallback)(double now, double total, void *user);

// True for the error text of a request that failed because the peer's certificate did not
// verify (untrusted, expired, for another host, or a CA bundle that cannot be read).
bool IsCertificateFailure(const std::string &errorText);

// One HTTP request over libcurl. Performed synchronously by its owner, or handed to
// HttpManager, which performs it on a worker thread of its own.
class HttpTask
{
public:
	HttpTask(const std::string &url, HttpMethod method);
	~HttpTask();

	HttpTask(const HttpTask &) = delete;
	HttpTask &operator=(const HttpTask &) = delete;

	// A download's body becomes the file at path once all of it is on the disk; until then
	// it is "<path>.part", and a failed download leaves a file already at path as it was.
	void SetDownloadFile(const std::string &path, HttpProgressCallback callback, void *user);

	// Runs every try on the calling thread; out gets the reply body on success and the
	// error text otherwise.
	bool Perform(std::string &out);

	bool IsRunning() const { return running.load(); }
	// True when the last try failed because the reply was larger than maxDownloadBytes.
	bool ReplyTooLarge() const { return tooLarge; }

	// Any thread. Stops a transfer in progress at once (whether it is sending, receiving
	// or waiting), cuts short a pause between tries, and keeps further tries from starting.
	void Cancel();

	// CA bundle every task verifies peers against; defaults to "cacert.pem" beside the
	// program. Set it before any task runs.
	static void SetCaBundlePath(const std::string &path);
	static std::string CaBundlePath();
	// The user's language ("en-US", "zh-CN"), sent as Accept-Language so the service
	// answers in it; none is sent while it is empty.
	static void SetLanguage(const std::string &language);

	// Set by the caller before the task runs.
	std::vector<std::string> headers;
	std::string body;
	std::vector<std::pair<std::string, std::string>> formFields;
	int32_t timeoutSeconds = 30;
	int32_t attempts = 1;
	// A reply (a download's file, or the text Perform hands back) that grows beyond this
	// many bytes fails, and is not asked for again; 0 takes any size.
	int64_t maxDownloadBytes = 0;
	// Only https:// is fetched, redirects included; any other address fails.
	bool httpsOnly = false;

private:
	bool PerformOnce();
	int RunTransfer();
	std::string PartialPath() const;
	bool OpenDownloadFile();
	// The errno when the file could not be written out completely, else 0.
	int CloseDownloadFile(bool keep);
	void SetCommonOptions(struct curl_slist *headerList);
	void FailTry(int curlCode, long status);
	bool WaitBeforeRetry();

	static size_t OnWrite(char *data, size_t size, size_t count, void *task);
	static int OnProgress(void *task, int64_t downloadTotal, int64_t downloaded,
			      int64_t uploadTotal, int64_t uploaded);

	std::string response;
	std::string downloadPath;
	FILE *file = nullptr;
	int64_t downloaded = 0;
	bool overLimit = false;
	bool tooLarge = false;
	HttpProgressCallback progressCallback = nullptr;
	void *progressUser = nullptr;
	CURL *curl = nullptr;
	const HttpMethod method;
	const std::string url;
	std::atomic<bool> cancelled{false};
	std::atomic<bool> running{true};
	char errorBuffer[256] = {};
	std::string errorText;

	std::mutex pauseMutex;
	std::condition_variable pauseWake;
	// The running transfer's multi handle, woken by Cancel; guarded by pauseMutex.
	CURLM *transfer = nullptr;
};
