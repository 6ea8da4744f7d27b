#include "HttpTask.h"

#include <curl/curl.h>

#include <util/base.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace
{

const char *const kFormUrlEncodedLine =
    "Content-Type:application/x-www-form-urlencoded;charset=UTF-8";
const char *const kJsonLine = "Content-Type:application/json;charset=UTF-8";
const auto kRetryPause = std::chrono::seconds(3);
const int kConnectTimeoutSeconds = 30;
const long kMaxRedirects = 10;
const int kHttpErrorBase = 3100000;
const int kFileErrorCode = 3100100;

std::mutex caBundleMutex;
std::string caBundlePath;
// "Accept-Language: <language>", or empty; under caBundleMutex too.
std::string acceptLanguage;

std::string ProgramFolder()
{
	char path[4096];
	ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
	if (length <= 0)
		return ".";
	std::string exe(path, static_cast<size_t>(length));
	size_t slash = exe.find_last_of('/');
	return slash == std::string::npos ? "." : exe.substr(0, slash);
}

// libcurl's own trace shows whole URLs and headers, signs and tokens included, so it is
// only switched on by hand while debugging.
bool TraceWanted()
{
	static const bool wanted = [] {
		const char *value = getenv("KORVOLIVE_HTTP_TRACE");
		return value && *value && strcmp(value, "0") != 0;
	}();
	return wanted;
}

} // namespace

bool IsCertificateFailure(const std::string &errorText)
{
	const std::string prefix = "[HTTP]:";
	if (errorText.compare(0, prefix.size(), prefix) != 0)
		return false;
	const long code = std::strtol(errorText.c_str() + prefix.size(), nullptr, 10) -
			  kHttpErrorBase;
	return code == CURLE_PEER_FAILED_VERIFICATION || code == CURLE_SSL_CACERT_BADFILE ||
	       code == CURLE_SSL_ISSUER_ERROR || code == CURLE_SSL_PINNEDPUBKEYNOTMATCH ||
	       code == CURLE_SSL_INVALIDCERTSTATUS;
}

HttpTask::HttpTask(const std::string &url, HttpMethod method) : method(method), url(url) {}

HttpTask::~HttpTask()
{
	if (file) {
		fclose(file);
		remove(PartialPath().c_str());
	}
}

void HttpTask::SetDownloadFile(const std::string &path, HttpProgressCallback callback, void *user)
{
	downloadPath = path;
	progressCallback = callback;
	progressUser = user;
}

void HttpTask::SetCaBundlePath(const std::string &path)
{
	std::lock_guard<std::mutex> lock(caBundleMutex);
	caBundlePath = path;
}

void HttpTask::SetLanguage(const std::string &language)
{
	// A header line holds a short list of language tags, nothing that could end the line
	// or make the request too large for the service.
	const size_t maxLength = 64;
	const bool usable = language.size() <= maxLength &&
			    std::all_of(language.begin(), language.end(), [](char c) {
				    return std::isalnum(static_cast<unsigned char>(c)) ||
					   (c != '\0' && std::strchr("-_,;=.* ", c));
			    });
	if (!usable)
		blog(LOG_WARNING,
		     "[HTTP]: a language of %zu bytes that is no language list is not sent",
		     language.size());
	std::lock_guard<std::mutex> lock(caBundleMutex);
	acceptLanguage =
	    language.empty() || !usable ? std::string() : "Accept-Language: " + language;
}

std::string HttpTask::CaBundlePath()
{
	std::lock_guard<std::mutex> lock(caBundleMutex);
	if (caBundlePath.empty())
		caBundlePath = ProgramFolder() + "/cacert.pem";
	return caBundlePath;
}

void HttpTask::Cancel()
{
	cancelled.exchange(true);
	// Taking the lock orders the flag before a waiter's check, so no wake-up is lost.
	std::lock_guard<std::mutex> lock(pauseMutex);
	pauseWake.notify_all();
	if (transfer)
		curl_multi_wakeup(transfer);
}

bool HttpTask::Perform(std::string &out)
{
	bool ok = false;
	int failedTries = 0;
	while (!cancelled.load()) {
		response.clear();
		ok = PerformOnce();
		if (ok)
			break;
		// A reply too large stays so: asking again would only fetch as much again.
		if (++failedTries >= attempts || tooLarge)
			break;
		if (!WaitBeforeRetry())
			break;
	}
	out = ok ? response : errorText;
	running.exchange(false);
	return ok;
}

bool HttpTask::WaitBeforeRetry()
{
	std::unique_lock<std::mutex> lock(pauseMutex);
	return !pauseWake.wait_for(lock, kRetryPause, [this] { return cancelled.load(); });
}

bool HttpTask::PerformOnce()
{
	if (static_cast<uint32_t>(method) > static_cast<uint32_t>(HttpMethod::Download))
		return false;
	if (method == HttpMethod::Download && !OpenDownloadFile())
		return false;

	curl = curl_easy_init();
	if (!curl) {
		if (method == HttpMethod::Download)
			CloseDownloadFile(false);
		return false;
	}

	curl_slist *headerList = nullptr;
	switch (method) {
	case HttpMethod::Get:
	case HttpMethod::Delete:
		headerList = curl_slist_append(headerList, kFormUrlEncodedLine);
		break;
	case HttpMethod::PostJson:
		if (headers.empty())
			headerList = curl_slist_append(headerList, kJsonLine);
		break;
	case HttpMethod::PostForm:
		headerList = curl_slist_append(headerList, "Expect:");
		headerList = curl_slist_append(headerList, "Content-Type: multipart/form-data");
		break;
	case HttpMethod::Download:
		break;
	}
	for (const std::string &line : headers)
		headerList = curl_slist_append(headerList, line.c_str());
	{
		std::lock_guard<std::mutex> lock(caBundleMutex);
		if (!acceptLanguage.empty())
			headerList = curl_slist_append(headerList, acceptLanguage.c_str());
	}

	SetCommonOptions(headerList);
	overLimit = false;
	tooLarge = false;
	// A reply that declares a larger length is refused before its first byte.
	if (maxDownloadBytes > 0)
		curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE,
				 static_cast<curl_off_t>(maxDownloadBytes));
	if (httpsOnly) {
		curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "https");
		curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "https");
	}

	curl_mime *form = nullptr;
	switch (method) {
	case HttpMethod::Delete:
		curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, "DELETE");
		break;
	case HttpMethod::PostJson:
		// An empty body sets no body option: the request then goes out as a GET.
		if (!body.empty()) {
			curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE,
					 static_cast<curl_off_t>(body.size()));
			curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.data());
		}
		break;
	case HttpMethod::PostForm:
		form = curl_mime_init(curl);
		for (const auto &field : formFields) {
			curl_mimepart *part = curl_mime_addpart(form);
			curl_mime_name(part, field.first.c_str());
			curl_mime_data(part, field.second.data(), field.second.size());
		}
		curl_easy_setopt(curl, CURLOPT_MIMEPOST, form);
		break;
	case HttpMethod::Download:
		// Only the installer download, which reports progress, may be redirected.
		// A redirect loop ends after a few hops instead of running into the time-out.
		if (progressCallback) {
			curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
			curl_easy_setopt(curl, CURLOPT_MAXREDIRS, kMaxRedirects);
		}
		break;
	case HttpMethod::Get:
		break;
	}

	CURLcode result = static_cast<CURLcode>(RunTransfer());
	long status = 0;
	curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
	curl_slist_free_all(headerList);
	curl_mime_free(form);
	curl_easy_cleanup(curl);
	curl = nullptr;

	bool ok = result == CURLE_OK && status == 200;
	const int fileError = method == HttpMethod::Download ? CloseDownloadFile(ok) : 0;
	if (ok && fileError) {
		// The last bytes did not reach the disk: a file cut short is no download.
		errorText = "[HTTP]:" + std::to_string(kFileErrorCode) + "-response:" +
			    std::to_string(status) + "(" + strerror(fileError) + "(" + downloadPath +
			    "))";
		return false;
	}
	if (!ok)
		FailTry(result, status);
	return ok;
}

// The transfer runs on a multi handle of its own, so that Cancel can wake its wait for the
// network instead of waiting for the next progress report.
int HttpTask::RunTransfer()
{
	CURLM *multi = curl_multi_init();
	if (!multi)
		return curl_easy_perform(curl);
	curl_multi_add_handle(multi, curl);
	{
		std::lock_guard<std::mutex> lock(pauseMutex);
		transfer = multi;
	}

	CURLcode result = CURLE_OK;
	for (;;) {
		int active = 0;
		if (curl_multi_perform(multi, &active) != CURLM_OK) {
			result = CURLE_FAILED_INIT;
			break;
		}
		if (!active) {
			int left = 0;
			while (CURLMsg *message = curl_multi_info_read(multi, &left)) {
				if (message->msg == CURLMSG_DONE)
					result = message->data.result;
			}
			break;
		}
		if (cancelled.load()) {
			// The same outcome as the progress callback's refusal.
			result = CURLE_ABORTED_BY_CALLBACK;
			snprintf(errorBuffer, sizeof(errorBuffer), "Callback aborted");
			break;
		}
		curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
	}

	{
		std::lock_guard<std::mutex> lock(pauseMutex);
		transfer = nullptr;
	}
	curl_multi_remove_handle(multi, curl);
	curl_multi_cleanup(multi);
	return result;
}

void HttpTask::SetCommonOptions(curl_slist *headerList)
{
	const std::string caBundle = CaBundlePath();
	curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
	curl_easy_setopt(curl, CURLOPT_VERBOSE, TraceWanted() ? 1L : 0L);
	curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
	curl_easy_setopt(curl, CURLOPT_CAINFO, caBundle.c_str());
	curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
	curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
	curl_easy_setopt(curl, CURLOPT_SSL_OPTIONS, static_cast<long>(CURLSSLOPT_NO_REVOKE));
	curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headerList);
	curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);
	curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &HttpTask::OnWrite);
	curl_easy_setopt(curl, CURLOPT_WRITEDATA, this);
	curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, static_cast<long>(kConnectTimeoutSeconds));
	curl_easy_setopt(curl, CURLOPT_TIMEOUT, static_cast<long>(timeoutSeconds));
	curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
	curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &HttpTask::OnProgress);
	curl_easy_setopt(curl, CURLOPT_XFERINFODATA, this);
	curl_easy_setopt(curl, CURLOPT_SSL_ENABLE_ALPN, 0L);
}

// The body goes to "<file>.part" beside the file, which only a complete download replaces:
// a download that fails leaves a file of that name as it was.
std::string HttpTask::PartialPath() const
{
	return downloadPath + ".part";
}

bool HttpTask::OpenDownloadFile()
{
	file = fopen(PartialPath().c_str(), "wb");
	downloaded = 0;
	overLimit = false;
	if (file)
		return true;
	errorText = "[HTTP]:" + std::to_string(kFileErrorCode) + "-response:0(" + strerror(errno) +
		    "(" + downloadPath + "))";
	return false;
}

// A failed download leaves nothing of its own behind, and neither does one whose last
// bytes could not be written out.
int HttpTask::CloseDownloadFile(bool keep)
{
	int error = 0;
	if (file) {
		if (fflush(file) != 0 || fsync(fileno(file)) != 0)
			error = errno;
		if (fclose(file) != 0 && !error)
			error = errno;
		file = nullptr;
	}
	if (keep && !error && rename(PartialPath().c_str(), downloadPath.c_str()) != 0)
		error = errno;
	if (!keep || error)
		remove(PartialPath().c_str());
	return error;
}

void HttpTask::FailTry(int curlCode, long status)
{
	errorBuffer[sizeof(errorBuffer) - 1] = '\0';
	tooLarge = overLimit || curlCode == CURLE_FILESIZE_EXCEEDED;
	const std::string reason =
	    tooLarge ? "larger than " + std::to_string(maxDownloadBytes) + " bytes"
		     : std::string(errorBuffer);
	errorText = "[HTTP]:" + std::to_string(kHttpErrorBase + curlCode) +
		    "-response:" + std::to_string(status) + "(" + reason + ")";
}

// The performing thread, inside the transfer.
size_t HttpTask::OnWrite(char *data, size_t size, size_t count, void *task)
{
	HttpTask *self = static_cast<HttpTask *>(task);
	size_t bytes = size * count;
	if (self->file) {
		// A body without a declared length is cut off here; a short count ends the transfer.
		if (self->maxDownloadBytes > 0 &&
		    self->downloaded + static_cast<int64_t>(bytes) > self->maxDownloadBytes) {
			self->overLimit = true;
			return 0;
		}
		self->downloaded += static_cast<int64_t>(bytes);
		return fwrite(data, 1, bytes, self->file);
	}
	if (self->maxDownloadBytes > 0 &&
	    static_cast<int64_t>(self->response.size() + bytes) > self->maxDownloadBytes) {
		self->overLimit = true;
		return 0;
	}
	self->response.append(data, bytes);
	return bytes;
}

// The performing thread, inside the transfer. A non-zero result aborts the transfer, so a
// cancel seen here ends it as the one seen by the transfer loop does.
int HttpTask::OnProgress(void *task, int64_t downloadTotal, int64_t downloaded, int64_t, int64_t)
{
	HttpTask *self = static_cast<HttpTask *>(task);
	if (self->cancelled.load())
		return 1;
	if (self->progressCallback)
		self->progressCallback(static_cast<double>(downloaded),
				       static_cast<double>(downloadTotal), self->progressUser);
	return 0;
}
