#include "ListenerLog.h"
#include "LogCapture.h"
#include "PeerServer.h"
#include "SioTestHelpers.h"
#include "TestCa.h"

#include <sio/client.h>
#include <sio/message_kinds.h>

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>
#include <utility>
#include <vector>

using namespace std::chrono_literals;
using Kind = PeerServer::Kind;

namespace
{

void Configure(sio::client &c, ListenerLog &l)
{
	c.set_ca_file(TestCa::Shared().caFile);
	c.set_reconnect_delay(5);
	c.set_reconnect_delay_max(20);
	l.Attach(c);
}

class ReliabilityTest : public ::testing::TestWithParam<Kind>
{
protected:
	void SetUp() override { Configure(client, log); }

	void Open(const std::string &url)
	{
		size_t opened = log.Count("socket_open /");
		client.connect(url);
		ASSERT_TRUE(log.WaitFor("socket_open /", opened + 1)) << Join(log.Entries());
	}

	void ExpectEcho()
	{
		auto ack = EmitAndWait(client.socket(), "echo", sio::message::list("ping"));
		ASSERT_TRUE(ack);
		EXPECT_EQ(ToJson(*ack), "[\"ping\"]");
	}

	PeerServer &Server() { return PeerServer::Shared(GetParam()); }

	ListenerLog log;
	sio::client client;
};

// Threads and descriptors settle shortly after a close; a leak would keep growing.
void ExpectSettlesAt(int threads, int files)
{
	for (int i = 0; i < 50 && (ThreadCount() > threads || OpenFileCount() > files); ++i)
		std::this_thread::sleep_for(20ms);
	EXPECT_LE(ThreadCount(), threads);
	EXPECT_LE(OpenFileCount(), files);
}

TEST_P(ReliabilityTest, HundredDropsEachRecover)
{
	Open(Server().url());
	ExpectEcho();
	const int threads = ThreadCount();
	const int files = OpenFileCount();

	const char *actions[] = {"cut", "close", "nsp_disconnect"};
	for (int round = 0; round < 100; ++round) {
		const std::string action = actions[round % 3];
		SCOPED_TRACE("round " + std::to_string(round) + " " + action);
		size_t opened = log.Count("socket_open /");
		size_t closed = log.Count("close normal");
		ASSERT_TRUE(EmitAndWait(client.socket(), "admin", AdminCommand(action)));
		if (action == "cut") {
			// The library reconnects by itself.
			ASSERT_TRUE(log.WaitFor("socket_open /", opened + 1))
			    << Join(log.Entries());
		} else {
			// A clean end is final; the program connects anew, as the room does.
			ASSERT_TRUE(log.WaitFor("close normal", closed + 1)) << Join(log.Entries());
			Open(Server().url());
		}
		ExpectEcho();
	}
	EXPECT_EQ(log.Count("close drop"), 0u);
	EXPECT_EQ(log.Count("fail"), 0u);
	ExpectSettlesAt(threads, files);
	client.close();
	ExpectSettlesAt(threads - 1, files - 1);
}

TEST_P(ReliabilityTest, MalformedAndUnknownPacketsAreLoggedAndIgnored)
{
	struct Case {
		const char *frame;
		const char *logged;
		bool nodeOnly; // a raw engine frame the python server cannot send
	};
	const Case cases[] = {
	    {"42[\"welcome\",{bad json", "malformed packet ignored", false},
	    {"42{\"not\":\"an array\"}", "malformed packet ignored", false},
	    {"42[17]", "malformed packet ignored", false},
	    {"49[\"x\"]", "malformed packet ignored", false},
	    {"4399[\"nobody asked\"]", "matches no emit", false},
	    {"42/nowhere,[\"x\"]", "unknown namespace", false},
	    {"451-[\"x\",{\"_placeholder\":true,\"num\":0}]", "binary packets are not supported",
	     false},
	    {"9hello", "unknown engine packet type", true},
	    {"", "empty frame ignored", true},
	    {"0{\"sid\":\"again\"}", "unexpected engine open packet", true},
	};
	LogCapture capture;
	Open(Server().url());
	for (const Case &c : cases) {
		if (c.nodeOnly && GetParam() != Kind::Node)
			continue;
		SCOPED_TRACE(c.frame);
		capture.Clear();
		auto command = AdminCommand("raw");
		command->get_map()["frame"] = sio::string_message::create(c.frame);
		ASSERT_TRUE(EmitAndWait(client.socket(), "admin", command));
		EXPECT_TRUE(capture.WaitForLine(c.logged));
		ExpectEcho();
	}
	if (GetParam() == Kind::Node) {
		capture.Clear();
		ASSERT_TRUE(
		    EmitAndWait(client.socket(), "admin",
				AdminCommand("raw_binary", "{\"frame\":\"42[\\\"x\\\"]\"}")));
		EXPECT_TRUE(capture.WaitForLine("binary frame ignored"));
		ExpectEcho();
	}
	EXPECT_EQ(log.Count("socket_close /"), 0u);
	EXPECT_EQ(log.Count("reconnecting"), 0u);
}

TEST_P(ReliabilityTest, OversizedIncomingFrameDropsTheConnection)
{
	LogCapture capture;
	client.set_max_payload(64 * 1024);
	Open(Server().url());
	ASSERT_TRUE(
	    EmitAndWait(client.socket(), "admin", AdminCommand("big", "{\"size\":100000}")));
	ASSERT_TRUE(log.WaitFor("reconnecting")) << Join(log.Entries());
	EXPECT_TRUE(capture.WaitForLine("incoming message larger than 65536 bytes"));
	ASSERT_TRUE(log.WaitFor("socket_open /", 2));
	ExpectEcho();
}

TEST_P(ReliabilityTest, EmitsUpToTheServersLimitGoOutLargerOnesAreRefused)
{
	// Both servers accept engine frames of up to 1000000 bytes, counted with the leading
	// '4'. An event without acknowledgement, 42["echo","x…"], is the text plus 13 bytes.
	struct Case {
		size_t frameSize;
		bool withAck;
		bool refused;
	};
	const Case cases[] = {
	    {1000000, false, false},
	    {1000001, false, true},
	    {1100000, true, true},
	};
	Open(Server().url());
	auto errors = std::make_shared<ListenerLog>();
	client.socket()->on_error(
	    [errors](const sio::message::ptr &m) { errors->Add(m->get_string()); });
	auto acked = std::make_shared<std::atomic<int>>(0);
	for (const Case &c : cases) {
		SCOPED_TRACE(c.frameSize);
		size_t refusedBefore = errors->Count("payload too large");
		sio::socket::ack_listener ack;
		if (c.withAck)
			ack = [acked](const sio::message::list &) { ++*acked; };
		client.socket()->emit("echo",
				      sio::message::list(std::string(c.frameSize - 13, 'x')), ack);
		if (c.refused) {
			ASSERT_TRUE(errors->WaitFor("payload too large", refusedBefore + 1));
		}
		ExpectEcho();
		EXPECT_EQ(errors->Count("payload too large"), refusedBefore + (c.refused ? 1 : 0));
		EXPECT_EQ(log.Count("socket_close /"), 0u) << Join(log.Entries());
	}
	EXPECT_EQ(acked->load(), 0);
}

INSTANTIATE_TEST_SUITE_P(Servers, ReliabilityTest, ::testing::Values(Kind::Python, Kind::Node),
			 [](const auto &info) { return PeerServer::KindName(info.param); });

// Our own misbehaving server: connections that never become established are failed
// attempts, so the back-off grows to its maximum and the attempt limit ends the client.
class HostileServerTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		Configure(client, log);
		client.set_connect_error_listener(
		    [this](sio::client::connect_error kind, const std::string &why) {
			    const char *names[] = {"network", "certificate", "refused", "unstable"};
			    errors.Add(std::string(names[kind]) + " " + why);
		    });
	}
	static PeerServer::Options Hostile()
	{
		PeerServer::Options o;
		o.kind = Kind::Hostile;
		o.pingInterval = 200;
		return o;
	}
	void Mode(const std::string &mode) { ASSERT_EQ(server.Command("mode " + mode), "OK"); }
	// The attempt number and delay of each reconnect notice after the first `from` entries.
	std::vector<std::pair<unsigned, unsigned>> Reconnects(size_t from = 0) const
	{
		std::vector<std::pair<unsigned, unsigned>> notices;
		for (const std::string &entry : log.EntriesFrom(from)) {
			unsigned attempt = 0, delay = 0;
			if (sscanf(entry.c_str(), "reconnect %u %u", &attempt, &delay) == 2)
				notices.emplace_back(attempt, delay);
		}
		return notices;
	}
	std::vector<unsigned> Delays() const
	{
		std::vector<unsigned> delays;
		for (const auto &notice : Reconnects())
			delays.push_back(notice.second);
		return delays;
	}
	std::vector<unsigned> Attempts(size_t from = 0) const
	{
		std::vector<unsigned> attempts;
		for (const auto &notice : Reconnects(from))
			attempts.push_back(notice.first);
		return attempts;
	}

	PeerServer server{Hostile()};
	ListenerLog log;
	ListenerLog errors;
	sio::client client;
};

TEST_F(HostileServerTest, BacksOffToTheMaximumAndRecoversOnceTheServerBehaves)
{
	struct Case {
		const char *mode;
		const char *error; // what each failed attempt reports
	};
	const Case cases[] = {
	    {"flap-close", "unstable connection lost (1011, going away at once) before the "
			   "connection was established"},
	    {"flap-reset", "unstable connection lost (1006"},
	    {"refuse", "refused token rejected"},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.mode);
		Mode(c.mode);
		size_t reconnects = Delays().size();
		size_t twentieth = log.Count("reconnect 20 20");
		auto start = std::chrono::steady_clock::now();
		client.connect(server.url());
		ASSERT_TRUE(log.WaitFor("reconnect 20 20", twentieth + 1)) << Join(log.Entries());
		// The first nineteen waits lay between the connect and the twentieth notice.
		EXPECT_GE(std::chrono::steady_clock::now() - start, (5 + 10 + 17 * 20) * 1ms);
		std::vector<unsigned> delays = Delays();
		delays.erase(delays.begin(), delays.begin() + reconnects);
		delays.resize(20);
		std::vector<unsigned> expected(20, 20);
		expected[0] = 5;
		expected[1] = 10;
		EXPECT_EQ(delays, expected);
		ASSERT_GE(errors.Size(), 20u);
		EXPECT_EQ(errors.Entries().back().rfind(c.error, 0), 0u) << errors.Entries().back();

		// The server behaves again: an attempt stays, and what is emitted is answered.
		Mode("good");
		bool answered = false;
		for (int i = 0; i < 10 && !answered; ++i) {
			auto ack = EmitAndWait(client.socket(), "echo", sio::message::list("x"), 2s);
			answered = ack && ToJson(*ack) == "[\"ok\"]";
		}
		EXPECT_TRUE(answered);
		EXPECT_EQ(log.Count("fail"), 0u);
		EXPECT_EQ(log.Count("close drop"), 0u);
		client.close();
	}
}

// A machine that stalls the client for longer than the stability wait, just after the
// namespace opened: the server has dropped the link meanwhile, and the link that was never
// seen up for that long does not count as established, so the back-off goes on.
TEST_F(HostileServerTest, StalledClientDoesNotMistakeAFlapForAStableLink)
{
	std::atomic<int> opened{0};
	for (const char *mode : {"flap-reset", "flap-close"}) {
		SCOPED_TRACE(mode);
		Mode(mode);
		opened = 0;
		client.set_socket_open_listener([&](const std::string &nsp) {
			log.Add("socket_open " + nsp);
			if (++opened == 3)
				std::this_thread::sleep_for(3500ms);
		});
		size_t from = log.Size();
		client.connect(server.url());
		ASSERT_TRUE(log.WaitFor("reconnect 6 20", log.Count("reconnect 6 20") + 1, 20s))
		    << Join(log.EntriesFrom(from));
		std::vector<unsigned> attempts = Attempts(from);
		attempts.resize(6);
		EXPECT_EQ(attempts, (std::vector<unsigned>{1, 2, 3, 4, 5, 6}))
		    << Join(log.EntriesFrom(from));
		client.close();
	}
}

// A link reset while the client is still writing what it held back for the namespace: the
// TLS shutdown after the truncated stream now and then goes unanswered. Such a link is
// still reported lost before it could count as established, so over a couple of hundred
// flaps the attempts count on and never start again at one.
TEST_F(HostileServerTest, LinkResetUnderAWriteNeverCountsAsEstablished)
{
	Mode("flap-reset");
	client.set_open_listener([this] {
		for (int i = 0; i < 20; ++i)
			client.socket()->emit("bulk", std::string(50000, 'x'));
	});
	client.connect(server.url());
	EXPECT_TRUE(log.WaitFor("reconnect 200 20", 1, 60s))
	    << log.Count("socket_open /") << " namespace opens";
	client.close();
	std::vector<unsigned> attempts = Attempts();
	for (size_t i = 0; i < attempts.size(); ++i)
		ASSERT_EQ(attempts[i], i + 1) << "the back-off started again";
}

TEST_F(HostileServerTest, GivesUpWithTheFailureCallbackWhenNoAttemptIsLeft)
{
	for (const char *mode : {"flap-close", "flap-reset", "refuse"}) {
		SCOPED_TRACE(mode);
		Mode(mode);
		size_t failed = log.Count("fail");
		size_t errorsBefore = errors.Size();
		client.set_reconnect_attempts(2);
		client.connect(server.url());
		ASSERT_TRUE(log.WaitFor("fail", failed + 1)) << Join(log.Entries());
		EXPECT_EQ(errors.Size() - errorsBefore, 3u);
		EXPECT_EQ(log.Count("close drop"), 0u);
		EXPECT_EQ(log.Count("reconnect 3 20"), 0u);
		client.close();
	}
}

// close() from any thread returns and leaves no thread behind.
class CloseTest : public ::testing::Test
{
protected:
	std::string url = PeerServer::Shared(Kind::Node).url();
	int threads = ThreadCount();

	void TearDown() override { ExpectSettlesAt(threads, 1 << 20); }
};

TEST_F(CloseTest, FromInsideAListener)
{
	ListenerLog log;
	std::atomic<bool> returned{false};
	{
		sio::client c;
		Configure(c, log);
		c.socket()->on("welcome", [&](sio::event &) {
			c.close(); // on the network thread: starts the close and returns
			returned = true;
		});
		c.connect(url);
		ASSERT_TRUE(log.WaitFor("close normal")) << Join(log.Entries());
		EXPECT_TRUE(returned);
	}
}

TEST_F(CloseTest, FromAnotherThreadWhileEventsStream)
{
	ListenerLog log;
	sio::client c;
	Configure(c, log);
	std::atomic<int> ticks{0};
	c.socket()->on("tick", [&](sio::event &) { ++ticks; });
	c.connect(url);
	ASSERT_TRUE(log.WaitFor("socket_open /"));
	c.socket()->emit("admin", AdminCommand("burst", "{\"count\":20000}"));
	while (ticks.load() < 100)
		std::this_thread::sleep_for(1ms);
	std::thread closer([&] { c.close(); });
	closer.join();
	EXPECT_EQ(log.Entries().back(), "close normal");
	int seen = ticks.load();
	std::this_thread::sleep_for(50ms);
	EXPECT_EQ(ticks.load(), seen); // nothing runs after close() returned
}

TEST_F(CloseTest, FromManyThreadsAtOnce)
{
	ListenerLog log;
	sio::client c;
	Configure(c, log);
	c.connect(url);
	ASSERT_TRUE(log.WaitFor("socket_open /"));
	std::vector<std::thread> closers;
	for (int i = 0; i < 4; ++i)
		closers.emplace_back([&] { c.close(); });
	for (auto &t : closers)
		t.join();
	EXPECT_EQ(log.Count("close normal"), 1u);
}

TEST_F(CloseTest, ConnectsFromManyThreadsLeaveOneConnection)
{
	ListenerLog log;
	sio::client c;
	Configure(c, log);
	for (int round = 0; round < 5; ++round) {
		std::vector<std::thread> connecting;
		for (int i = 0; i < 4; ++i)
			connecting.emplace_back([&] { c.connect(url); });
		for (auto &t : connecting)
			t.join();
		ASSERT_TRUE(EmitAndWait(c.socket(), "echo", sio::message::list("x")));
	}
	c.close();
	// TearDown: no connection that lost the race is left running.
}

TEST_F(CloseTest, AgainstAServerThatNoLongerAnswers)
{
	PeerServer server(PeerServer::Options{});
	ListenerLog log;
	sio::client c;
	Configure(c, log);
	c.connect(server.url());
	ASSERT_TRUE(log.WaitFor("socket_open /"));
	// The close handshake is never answered: close() still ends on its own timer.
	server.SetFrozen(true);
	auto start = std::chrono::steady_clock::now();
	c.close();
	auto waited = std::chrono::steady_clock::now() - start;
	server.SetFrozen(false);
	EXPECT_LT(waited, 10s);
	EXPECT_FALSE(c.opened());
	EXPECT_EQ(log.Entries().back(), "close normal") << Join(log.Entries());
}

TEST_F(CloseTest, WhileReconnectingAndBeforeAnyConnect)
{
	ListenerLog log;
	sio::client idle;
	idle.close(); // nothing to close

	sio::client c;
	Configure(c, log);
	c.connect("https://127.0.0.1:" + std::to_string(DeadPort()));
	ASSERT_TRUE(log.WaitFor("reconnect 2 10"));
	c.close();
	EXPECT_EQ(log.Entries().back(), "close normal");
}

TEST_F(CloseTest, ClearedListenersHearNothingOfTheClose)
{
	ListenerLog log;
	sio::client c;
	Configure(c, log);
	c.connect(url);
	ASSERT_TRUE(log.WaitFor("socket_open /"));
	size_t before = log.Size();
	c.set_reconnect_attempts(0);
	c.socket()->off_all();
	c.socket()->off_error();
	c.clear_con_listeners();
	c.clear_socket_listeners();
	c.close();
	EXPECT_EQ(log.Size(), before);
}

} // namespace
