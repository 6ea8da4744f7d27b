#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

typedef void CURL;
typedef void CURLM;
struct curl_slist;

namespace AlibabaCloud
{
namespace OSS
{

struct OssClientSettings;
class RequestGate;

// One signed request to the storage service.
struct OssRequest {
	const char *method = "GET";
	std::string bucket;
	std::string key;
	std::map<std::string, std::string> query;
	// x-oss- headers, names in lower case; they are signed.
	std::map<std::string, std::string> ossHeaders;
	std::string contentType;
	// The body: this text, or for a PUT with a file descriptor this range of the file.
	std::string body;
	int fileDescriptor = -1;
	uint64_t offset = 0;
	uint64_t length = 0;
};

struct OssResponse {
	// The client's gate closed while the request ran, or before it started.
	bool aborted = false;
	// The transfer library's result code and its text; 0 when an answer came.
	int transferCode = 0;
	std::string transferError;
	long status = 0;
	std::string body;
	// Names in lower case.
	std::map<std::string, std::string> headers;

	bool Succeeded() const
	{
		return !aborted && transferCode == 0 && status >= 200 && status < 300;
	}
	bool Answered() const { return !aborted && transferCode == 0 && status != 0; }
};

// A connection to the service used by one thread at a time: requests sent through it
// reuse its TCP and TLS connection. A closed gate ends a request in flight at once.
class OssConnection
{
public:
	// Called on the sending thread with the number of body bytes gone out since the last
	// call.
	using SentCallback = std::function<void(uint64_t bytes)>;

	OssConnection(const OssClientSettings &settings, std::shared_ptr<RequestGate> gate);
	~OssConnection();

	OssConnection(const OssConnection &) = delete;
	OssConnection &operator=(const OssConnection &) = delete;

	OssResponse Send(const OssRequest &request, const SentCallback &sent = SentCallback());

private:
	struct Exchange;

	void Configure(const OssRequest &request, Exchange &exchange, curl_slist *headers);
	curl_slist *SignedHeaders(const OssRequest &request) const;
	int Run(Exchange &exchange);

	static size_t OnRead(char *buffer, size_t size, size_t count, void *exchange);
	static size_t OnWrite(char *data, size_t size, size_t count, void *exchange);
	static size_t OnHeader(char *data, size_t size, size_t count, void *exchange);
	static int OnProgress(void *exchange, int64_t, int64_t, int64_t, int64_t uploaded);

	const OssClientSettings &settings;
	std::shared_ptr<RequestGate> gate;
	CURL *easy = nullptr;
	CURLM *multi = nullptr;
};

} // namespace OSS
} // namespace AlibabaCloud
