#include "WebSocketTransport.h"

#include "SioLog.h"

#include <websocketpp/client.hpp>
#include <websocketpp/config/asio_client.hpp>

#include <boost/asio/ssl/host_name_verification.hpp>
#include <boost/asio/steady_timer.hpp>

#include <openssl/x509.h>

#include <atomic>
#include <chrono>
#include <map>
#include <optional>
#include <thread>

namespace sio::detail
{

namespace
{
// The library's own settings, except how long a link that has ended waits for the TLS
// shutdown before it is reported closed. A truncated stream with a write still under way
// can leave that shutdown unanswered; the default five seconds would keep a dead link open
// past the wait that makes a link established, so a flapping server would reset the
// back-off.
struct LinkConfig : websocketpp::config::asio_tls_client {
	typedef LinkConfig type;
	struct transport_config : websocketpp::config::asio_tls_client::transport_config {
		static const long timeout_socket_shutdown = 1000;
	};
	typedef websocketpp::transport::asio::endpoint<transport_config> transport_type;
};

using WsClient = websocketpp::client<LinkConfig>;
using SslContext = boost::asio::ssl::context;
using SslStream = boost::asio::ssl::stream<boost::asio::ip::tcp::socket>;
using WorkGuard = boost::asio::executor_work_guard<boost::asio::io_context::executor_type>;

bool SameConnection(const websocketpp::connection_hdl &a, const websocketpp::connection_hdl &b)
{
	return !a.owner_before(b) && !b.owner_before(a) && !a.expired();
}
} // namespace

struct WebSocketTransport::Impl {
	TransportListener *listener;
	boost::asio::io_context io;
	std::optional<WorkGuard> work;
	WsClient ws;
	std::thread thread;
	std::atomic<std::thread::id> threadId{};

	TransportSettings settings;
	// Why the current connection's server certificate was refused; empty when it was not.
	std::string verifyError;
	websocketpp::connection_hdl current;
	std::map<uint64_t, std::unique_ptr<boost::asio::steady_timer>> timers;
	uint64_t lastTimer = 0;

	explicit Impl(TransportListener *l) : listener(l)
	{
		ws.clear_access_channels(websocketpp::log::alevel::all);
		ws.clear_error_channels(websocketpp::log::elevel::all);
		ws.init_asio(&io);
		ws.set_open_handshake_timeout(10000);
		ws.set_close_handshake_timeout(1000);
		ws.set_tls_init_handler(
		    [this](websocketpp::connection_hdl) { return MakeTlsContext(); });
		ws.set_socket_init_handler([this](websocketpp::connection_hdl, SslStream &stream) {
			// Peer and host name are checked on every handshake.
			stream.set_verify_mode(boost::asio::ssl::verify_peer);
			stream.set_verify_callback(
			    [this, check = boost::asio::ssl::host_name_verification(settings.host)](
				bool preverified, boost::asio::ssl::verify_context &context) {
				    return Verify(check, preverified, context);
			    });
		});
	}

	// The network thread, during a TLS handshake. Keeps the first reason a certificate
	// of the chain was refused for.
	bool Verify(const boost::asio::ssl::host_name_verification &check, bool preverified,
		    boost::asio::ssl::verify_context &context)
	{
		if (!preverified) {
			if (verifyError.empty())
				verifyError = X509_verify_cert_error_string(
				    X509_STORE_CTX_get_error(context.native_handle()));
			return false;
		}
		if (!check(preverified, context)) {
			if (verifyError.empty())
				verifyError = "host name mismatch";
			return false;
		}
		return true;
	}

	std::shared_ptr<SslContext> MakeTlsContext()
	{
		auto context = std::make_shared<SslContext>(SslContext::tls_client);
		context->set_options(SslContext::default_workarounds | SslContext::no_sslv2 |
				     SslContext::no_sslv3 | SslContext::no_tlsv1 |
				     SslContext::no_tlsv1_1);
		context->set_verify_mode(boost::asio::ssl::verify_peer);
		boost::system::error_code ec;
		context->load_verify_file(settings.caFile, ec);
		if (ec)
			LogWarning("cannot load CA file '" + settings.caFile +
				   "': " + ec.message());
		return context;
	}

	WsClient::connection_ptr CurrentConnection()
	{
		websocketpp::lib::error_code ec;
		auto con = ws.get_con_from_hdl(current, ec);
		return ec ? nullptr : con;
	}
};

WebSocketTransport::WebSocketTransport(TransportListener *listener)
    : impl(std::make_unique<Impl>(listener))
{
}

WebSocketTransport::~WebSocketTransport()
{
	StopLoop();
	Join();
	// Connections and timers still queued go with the loop, without running.
}

void WebSocketTransport::Start(std::shared_ptr<void> keepAlive)
{
	impl->work.emplace(boost::asio::make_work_guard(impl->io));
	impl->thread = std::thread([this, keepAlive]() mutable {
		impl->threadId = std::this_thread::get_id();
		impl->io.run();
		keepAlive.reset(); // may destroy this transport; touch nothing after it
	});
}

void WebSocketTransport::Post(std::function<void()> task)
{
	boost::asio::post(impl->io, std::move(task));
}

bool WebSocketTransport::IsNetworkThread() const
{
	return impl->threadId.load() == std::this_thread::get_id();
}

void WebSocketTransport::StopLoop()
{
	impl->io.stop();
}

void WebSocketTransport::Join()
{
	if (!impl->thread.joinable())
		return;
	if (impl->thread.get_id() == std::this_thread::get_id())
		impl->thread.detach();
	else
		impl->thread.join();
}

uint64_t WebSocketTransport::StartTimer(unsigned milliseconds, std::function<void()> fire)
{
	uint64_t id = ++impl->lastTimer;
	auto timer = std::make_unique<boost::asio::steady_timer>(
	    impl->io, std::chrono::milliseconds(milliseconds));
	timer->async_wait([this, id, fire = std::move(fire)](const boost::system::error_code &ec) {
		// A timer cancelled after it expired still completes without an error: only
		// one that is still registered fires.
		if (ec || impl->timers.erase(id) == 0)
			return;
		fire();
	});
	impl->timers[id] = std::move(timer);
	return id;
}

void WebSocketTransport::CancelTimer(uint64_t id)
{
	impl->timers.erase(id); // the destructor cancels the wait
}

void WebSocketTransport::Open(const std::string &url, const TransportSettings &settings)
{
	Abort();
	impl->settings = settings;
	impl->verifyError.clear();

	websocketpp::lib::error_code ec;
	WsClient::connection_ptr con = impl->ws.get_connection(url, ec);
	if (ec) {
		std::string why = "bad address: " + ec.message();
		Post([this, why] { impl->listener->OnTransportFail(why, false); });
		return;
	}
	con->set_max_message_size(settings.maxMessageSize);

	con->set_open_handler([this](websocketpp::connection_hdl h) {
		if (!SameConnection(h, impl->current))
			return;
		if (auto c = impl->CurrentConnection()) {
			boost::system::error_code ignored;
			c->get_socket().lowest_layer().set_option(
			    boost::asio::ip::tcp::no_delay(true), ignored);
		}
		impl->listener->OnTransportOpen();
	});
	con->set_fail_handler([this](websocketpp::connection_hdl h) {
		if (!SameConnection(h, impl->current))
			return;
		auto c = impl->CurrentConnection();
		impl->current.reset();
		std::string why = c ? c->get_ec().message() : "connection failed";
		bool certificate = !impl->verifyError.empty();
		if (certificate)
			why += ": " + impl->verifyError;
		impl->listener->OnTransportFail(why, certificate);
	});
	con->set_close_handler([this](websocketpp::connection_hdl h) {
		if (!SameConnection(h, impl->current))
			return;
		auto c = impl->CurrentConnection();
		impl->current.reset();
		int code = c ? c->get_remote_close_code() : 1006;
		std::string why;
		if (c) {
			why = c->get_ec() ? c->get_ec().message() : c->get_remote_close_reason();
			if (c->get_local_close_code() ==
			    websocketpp::close::status::message_too_big) {
				// Our own refusal, whatever code the peer answered it with.
				code = websocketpp::close::status::message_too_big;
				why = "incoming message larger than " +
				      std::to_string(impl->settings.maxMessageSize) + " bytes";
			}
		}
		impl->listener->OnTransportClose(code, why);
	});
	con->set_message_handler([this](websocketpp::connection_hdl h, WsClient::message_ptr msg) {
		if (!SameConnection(h, impl->current))
			return;
		bool binary = msg->get_opcode() != websocketpp::frame::opcode::text;
		impl->listener->OnTransportMessage(std::move(msg->get_raw_payload()), binary);
	});

	impl->current = con->get_handle();
	impl->ws.connect(con);
}

bool WebSocketTransport::Send(const std::string &text)
{
	websocketpp::lib::error_code ec;
	impl->ws.send(impl->current, text, websocketpp::frame::opcode::text, ec);
	return !ec;
}

bool WebSocketTransport::Close()
{
	websocketpp::lib::error_code ec;
	impl->ws.close(impl->current, websocketpp::close::status::normal, "", ec);
	if (ec)
		Abort(); // not open: there is no handshake to make
	return !ec;
}

void WebSocketTransport::Abort()
{
	auto con = impl->CurrentConnection();
	impl->current.reset();
	if (con)
		con->terminate(websocketpp::lib::error_code());
}

} // namespace sio::detail
