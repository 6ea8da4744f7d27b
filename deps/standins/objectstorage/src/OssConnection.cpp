/*
 * Sends one signed HTTP request at a time through libcurl and hands back the answer or the reason
 * there was none. Send registers the multi handle with the gate, sets up headers and easy handle,
 * and drives the transfer in Run; from there libcurl calls the static callbacks, which reach the
 * request and the growing response through one Exchange on Send's stack. Both handles live as long
 * as the connection, so later requests can reuse its network connection. The gate is checked
 * before, during and after the transfer.
 */
#include "OssConnection.h"
#include "OssClientSettings.h"
#include "OssSignature.h"
#include "RequestGate.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <ctime>
#include <unistd.h>

namespace AlibabaCloud
{
namespace OSS
{

namespace
{

const long kUploadBufferSize = 512 * 1024;
const int kWaitSliceMs = 1000;

std::string Trimmed(const std::string &text)
{
	size_t begin = text.find_first_not_of(" \t\r\n");
	if (begin == std::string::npos)
		return std::string();
	size_t end = text.find_last_not_of(" \t\r\n");
	return text.substr(begin, end - begin + 1);
}

} // namespace

// The state of one request while it runs, seen by the transfer's callbacks.
struct OssConnection::Exchange {
	const OssRequest *request = nullptr;
	const SentCallback *sent = nullptr;
	RequestGate *gate = nullptr;
	OssResponse response;
	// Body bytes handed to libcurl so far; a new Exchange starts at 0, so a repeated Send reads
	// the body from its start again.
	uint64_t read = 0;
	uint64_t reported = 0;
	char errorBuffer[CURL_ERROR_SIZE] = {};
};

OssConnection::OssConnection(const OssClientSettings &settings, std::shared_ptr<RequestGate> gate)
    : settings(settings), gate(std::move(gate))
{
	easy = curl_easy_init();
	multi = curl_multi_init();
}

OssConnection::~OssConnection()
{
	if (multi)
		curl_multi_cleanup(multi);
	if (easy)
		curl_easy_cleanup(easy);
}

curl_slist *OssConnection::SignedHeaders(const OssRequest &request) const
{
	// The same date string is signed and sent; two calls to the clock could fall in different
	// seconds and break the signature.
	const std::string date = HttpDate(time(nullptr));
	const std::string resource =
	    CanonicalResource(request.bucket, request.key, request.query);
	const std::string signature =
	    SignatureV1(settings.accessKeySecret, request.method, "", request.contentType, date,
			request.ossHeaders, resource);

	// The caller owns the list and frees it after the transfer, because libcurl keeps only the
	// pointer.
	curl_slist *headers = nullptr;
	auto add = [&headers](const std::string &line) {
		headers = curl_slist_append(headers, line.c_str());
	};
	add("Date: " + date);
	// An empty value keeps the transfer library from adding a type of its own.
	add("Content-Type: " + request.contentType);
	add("Authorization: OSS " + settings.accessKeyId + ":" + signature);
	for (const auto &header : request.ossHeaders)
		add(header.first + ": " + header.second);
	// No "100 Continue" round trip before each part.
	add("Expect:");
	return headers;
}

void OssConnection::Configure(const OssRequest &request, Exchange &exchange, curl_slist *headers)
{
	const ClientConfiguration &conf = settings.configuration;
	const std::string url =
	    settings.endpoint.ObjectUrl(request.bucket, request.key, request.query);
	// Options of the previous request would otherwise linger, such as the upload mode of a PUT in
	// a following GET. The reset leaves open connections alone.
	curl_easy_reset(easy);
	curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
	curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
	// Requests run on several threads, where libcurl's signal-based time-outs must not be used.
	curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
	curl_easy_setopt(easy, CURLOPT_SSL_ENABLE_ALPN, 0L);
	curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, conf.verifySSL ? 1L : 0L);
	curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, conf.verifySSL ? 2L : 0L);
	if (!conf.caFile.empty())
		curl_easy_setopt(easy, CURLOPT_CAINFO, conf.caFile.c_str());
	curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, conf.connectTimeoutMs);
	// The request time-out counts time without progress, so big parts on slow lines pass.
	curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
	// Whole seconds, rounded up and at least 1: 1500 ms gives (1500 + 999) / 1000 = 2, and 0 gives
	// 1, because 0 would turn the check off.
	curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME,
			 std::max(1L, (conf.requestTimeoutMs + 999) / 1000));
	curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, exchange.errorBuffer);
	curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &OssConnection::OnWrite);
	curl_easy_setopt(easy, CURLOPT_WRITEDATA, &exchange);
	curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &OssConnection::OnHeader);
	curl_easy_setopt(easy, CURLOPT_HEADERDATA, &exchange);
	curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
	curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &OssConnection::OnProgress);
	curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &exchange);

	const std::string method = request.method;
	if (method == "PUT") {
		const uint64_t size =
		    request.fileDescriptor >= 0 ? request.length : request.body.size();
		curl_easy_setopt(easy, CURLOPT_UPLOAD, 1L);
		curl_easy_setopt(easy, CURLOPT_UPLOAD_BUFFERSIZE, kUploadBufferSize);
		curl_easy_setopt(easy, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(size));
		curl_easy_setopt(easy, CURLOPT_READFUNCTION, &OssConnection::OnRead);
		curl_easy_setopt(easy, CURLOPT_READDATA, &exchange);
	} else if (method == "POST") {
		curl_easy_setopt(easy, CURLOPT_POST, 1L);
		curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE,
				 static_cast<curl_off_t>(request.body.size()));
		// libcurl does not copy this text; the request must stay alive and unchanged until Send
		// returns.
		curl_easy_setopt(easy, CURLOPT_POSTFIELDS, request.body.c_str());
	} else if (method != "GET") {
		curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, request.method);
	}
}

OssResponse OssConnection::Send(const OssRequest &request, const SentCallback &sent)
{
	Exchange exchange;
	exchange.request = &request;
	exchange.sent = &sent;
	exchange.gate = gate.get();
	if (!easy || !multi) {
		exchange.response.transferCode = CURLE_FAILED_INIT;
		exchange.response.transferError = "no transfer handle";
		return exchange.response;
	}
	// Registering comes before the transfer so that Close can wake it from its first wait on; a
	// gate closed already means nothing is sent.
	if (!gate->Register(multi)) {
		exchange.response.aborted = true;
		return exchange.response;
	}
	curl_slist *headers = SignedHeaders(request);
	Configure(request, exchange, headers);
	int code = Run(exchange);
	// Run has finished with the handle by now, and the gate must forget it before the destructor
	// can free it.
	gate->Unregister(multi);
	curl_slist_free_all(headers);

	OssResponse &response = exchange.response;
	curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &response.status);
	response.transferCode = code;
	if (code != CURLE_OK) {
		exchange.errorBuffer[sizeof(exchange.errorBuffer) - 1] = '\0';
		response.transferError = exchange.errorBuffer[0] ? exchange.errorBuffer
								 : curl_easy_strerror(CURLcode(code));
	}
	if (gate->IsClosed())
		response.aborted = true;
	return response;
}

// The request's own multi handle lets a closing gate wake the wait for the network.
int OssConnection::Run(Exchange &exchange)
{
	curl_multi_add_handle(multi, easy);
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
		if (gate->IsClosed()) {
			result = CURLE_ABORTED_BY_CALLBACK;
			snprintf(exchange.errorBuffer, sizeof(exchange.errorBuffer),
				 "request disabled");
			break;
		}
		curl_multi_poll(multi, nullptr, 0, kWaitSliceMs, nullptr);
	}
	curl_multi_remove_handle(multi, easy);
	return result;
}

// The sending thread, inside the transfer.
size_t OssConnection::OnRead(char *buffer, size_t size, size_t count, void *data)
{
	Exchange *exchange = static_cast<Exchange *>(data);
	const OssRequest &request = *exchange->request;
	const uint64_t total = request.fileDescriptor >= 0 ? request.length : request.body.size();
	// The last piece is the remainder: with 1000 bytes in all and 900 read, a 512-byte buffer
	// takes 100. The next call wants 0, which tells libcurl the body is over.
	const uint64_t wanted = std::min<uint64_t>(size * count, total - exchange->read);
	if (wanted == 0)
		return 0;
	if (request.fileDescriptor < 0) {
		memcpy(buffer, request.body.data() + exchange->read, wanted);
		exchange->read += wanted;
		return wanted;
	}
	// pread takes its own position, so workers can read different parts through one descriptor
	// without moving each other's offset.
	ssize_t got = pread(request.fileDescriptor, buffer, wanted,
			    static_cast<off_t>(request.offset + exchange->read));
	// End of file counts as a failure too: the file got shorter, and the announced length can no
	// longer be met.
	if (got <= 0)
		return CURL_READFUNC_ABORT;
	exchange->read += static_cast<uint64_t>(got);
	return static_cast<size_t>(got);
}

size_t OssConnection::OnWrite(char *data, size_t size, size_t count, void *exchange)
{
	static_cast<Exchange *>(exchange)->response.body.append(data, size * count);
	return size * count;
}

size_t OssConnection::OnHeader(char *data, size_t size, size_t count, void *exchange)
{
	const std::string line(data, size * count);
	// The first colon splits name and value, so values may hold more of them. A status line
	// without a colon is skipped; a repeated name keeps its last value.
	size_t colon = line.find(':');
	if (colon != std::string::npos) {
		std::string name = line.substr(0, colon);
		std::transform(name.begin(), name.end(), name.begin(),
			       [](unsigned char c) { return std::tolower(c); });
		static_cast<Exchange *>(exchange)->response.headers[name] =
		    Trimmed(line.substr(colon + 1));
	}
	return size * count;
}

// The sending thread, inside the transfer; a non-zero result ends it.
int OssConnection::OnProgress(void *data, int64_t, int64_t, int64_t, int64_t uploaded)
{
	Exchange *exchange = static_cast<Exchange *>(data);
	if (exchange->gate->IsClosed())
		return 1;
	// libcurl's total may stand still between calls: from 300 to 500 bytes the callback gets 200,
	// and a repeated 500 gives no call.
	if (uploaded > 0 && static_cast<uint64_t>(uploaded) > exchange->reported) {
		const uint64_t delta = static_cast<uint64_t>(uploaded) - exchange->reported;
		exchange->reported = static_cast<uint64_t>(uploaded);
		if (*exchange->sent)
			(*exchange->sent)(delta);
	}
	return 0;
}

} // namespace OSS
} // namespace AlibabaCloud
