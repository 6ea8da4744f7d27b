#include "ListenerLog.h"
#include "PeerServer.h"
#include "SioTestHelpers.h"
#include "TestCa.h"

#include <sio/client.h>
#include <sio/message_kinds.h>

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using Kind = PeerServer::Kind;

namespace
{

class ConformanceTest : public ::testing::TestWithParam<Kind>
{
protected:
	void SetUp() override
	{
		client.set_ca_file(TestCa::Shared().caFile);
		client.set_reconnect_delay(20);
		client.set_reconnect_delay_max(80);
		log.Attach(client);
	}

	PeerServer &Server() { return PeerServer::Shared(GetParam()); }
	std::string ServerName() const { return GetParam() == Kind::Node ? "node" : "python"; }

	void Open(const std::map<std::string, std::string> &query = {})
	{
		size_t opened = log.Count("socket_open /");
		client.connect(Server().url(), query);
		ASSERT_TRUE(log.WaitFor("socket_open /", opened + 1)) << Join(log.Entries());
	}

	void Admin(const std::string &action, const std::string &extra = "{}")
	{
		auto ack = EmitAndWait(client.socket(), "admin", AdminCommand(action, extra));
		ASSERT_TRUE(ack) << action;
	}

	void ExpectEcho(const sio::socket::ptr &socket)
	{
		auto ack = EmitAndWait(socket, "echo", sio::message::list("ping"));
		ASSERT_TRUE(ack);
		EXPECT_EQ(ToJson(*ack), "[\"ping\"]");
	}

	ListenerLog log; // outlives the client, whose last listeners write to it
	sio::client client;
};

TEST_P(ConformanceTest, OpensInOrderAndCarriesTheQuery)
{
	std::promise<sio::message::ptr> welcome;
	client.socket()->on("welcome", [&](sio::event &ev) {
		log.Add("event welcome");
		welcome.set_value(ev.get_message());
	});
	const std::string token = "a b&c=d/+%\xc3\xa9~";
	Open({{"version", "2.0"}, {"token", token}});

	auto got = welcome.get_future();
	ASSERT_EQ(got.wait_for(10s), std::future_status::ready);
	sio::message::ptr data = got.get();
	EXPECT_EQ(data->get_map().at("server")->get_string(), ServerName());
	const auto &query = data->get_map().at("query")->get_map();
	EXPECT_EQ(query.at("token")->get_string(), token);
	EXPECT_EQ(query.at("version")->get_string(), "2.0");

	// The python server sends its first event before the namespace's connect reply; the
	// client still hands it over after socket_open.
	EXPECT_EQ(Join(log.Entries()), "open | socket_open / | event welcome");
	EXPECT_TRUE(client.opened());
	EXPECT_FALSE(client.get_sessionid().empty());
}

TEST_P(ConformanceTest, AcknowledgementCarriesEveryKind)
{
	Open();
	const std::string json =
	    "[\"text \\\"q\\\" \\u00e9\",42,-1099511627776,1.5,true,false,null,"
	    "[1,\"a\",[]],{\"k\":[true,null],\"n\":{\"x\":0.25}}]";
	sio::message::list args(FromJson(json)->get_vector());
	auto ack = EmitAndWait(client.socket(), "echo", args);
	ASSERT_TRUE(ack);
	EXPECT_EQ(ToJson(*ack), ToJson(args));
	EXPECT_EQ(ack->at(1)->get_flag(), sio::message::flag_integer);
	EXPECT_EQ(ack->at(3)->get_flag(), sio::message::flag_double);
}

TEST_P(ConformanceTest, ManyAcknowledgementsFindTheirOwnEmits)
{
	Open();
	constexpr int count = 300;
	// Shared with the acknowledgements: after a failed wait the rest may still come in.
	auto answers = std::make_shared<std::vector<std::promise<int64_t>>>(count);
	// Emitted from three threads at once: emitting is safe from any thread.
	std::vector<std::thread> emitters;
	for (int first = 0; first < 3; ++first) {
		emitters.emplace_back([&, first] {
			for (int i = first; i < count; i += 3) {
				client.socket()->emit("echo", sio::int_message::create(i),
						      [answers, i](const sio::message::list &ack) {
							      (*answers)[i].set_value(
								  ack.at(0)->get_int());
						      });
			}
		});
	}
	for (auto &t : emitters)
		t.join();
	for (int i = 0; i < count; ++i) {
		auto f = (*answers)[i].get_future();
		ASSERT_EQ(f.wait_for(10s), std::future_status::ready) << i;
		EXPECT_EQ(f.get(), i);
	}
}

TEST_P(ConformanceTest, AnswersTheServersAcknowledgementRequest)
{
	// The server relays our acknowledgement of its "question" as an "answer" event. The
	// listener owns what it touches: it may still be leaving its last call when this body
	// ends.
	struct Answers {
		std::mutex lock;
		std::shared_ptr<std::promise<std::string>> next;
	};
	auto answers = std::make_shared<Answers>();
	client.socket()->on("answer", [answers](sio::event &ev) {
		std::shared_ptr<std::promise<std::string>> next;
		{
			std::lock_guard<std::mutex> guard(answers->lock);
			next = std::move(answers->next);
		}
		if (next)
			next->set_value(ToJson(ev.get_messages()));
	});
	auto ask = [&](const char *question) {
		auto answer = std::make_shared<std::promise<std::string>>();
		std::future<std::string> got = answer->get_future();
		{
			std::lock_guard<std::mutex> guard(answers->lock);
			answers->next = answer;
		}
		Admin("ask", std::string("{\"data\":\"") + question + "\"}");
		if (got.wait_for(10s) != std::future_status::ready)
			return std::string("no answer");
		return got.get();
	};
	Open();

	// Nobody listens yet: the acknowledgement is still sent, empty.
	EXPECT_EQ(ask("q1"), "[]");

	client.socket()->on("question", [](sio::event &ev) {
		EXPECT_TRUE(ev.need_ack());
		sio::message::list reply(ev.get_message()->get_string() + "!");
		reply.push(sio::int_message::create(7));
		ev.put_ack_message(reply);
	});
	EXPECT_EQ(ask("q2"), "[\"q2!\",7]");
}

TEST_P(ConformanceTest, ServerEventsArriveInOrder)
{
	constexpr size_t count = 500;
	// Owned by the listener, not by this body: the listener is still on its way out of
	// the last call when the wait below returns, and this body may end first.
	struct Ticks {
		std::mutex lock;
		std::vector<int64_t> seen;
		std::promise<void> all;
	};
	auto ticks = std::make_shared<Ticks>();
	auto all = ticks->all.get_future();
	client.socket()->on("tick", [ticks](sio::event &ev) {
		std::lock_guard<std::mutex> guard(ticks->lock);
		ticks->seen.push_back(ev.get_message()->get_int());
		if (ticks->seen.size() == count)
			ticks->all.set_value();
	});
	Open();
	Admin("burst", "{\"count\":500}");
	ASSERT_EQ(all.wait_for(15s), std::future_status::ready);
	std::lock_guard<std::mutex> guard(ticks->lock);
	for (size_t i = 0; i < count; ++i)
		ASSERT_EQ(ticks->seen[i], static_cast<int64_t>(i));
}

TEST_P(ConformanceTest, SecondNamespaceOpensAndCloses)
{
	Open();
	// The server greets a namespace as soon as it opens, possibly before a listener bound
	// after socket() could hear it; the echo shows the namespace carries events.
	sio::socket::ptr chat = client.socket("/chat");
	ASSERT_TRUE(log.WaitFor("socket_open /chat"));
	ExpectEcho(chat);

	// The server closes "/chat" only: "/" stays open and usable.
	ASSERT_TRUE(EmitAndWait(chat, "admin", AdminCommand("nsp_disconnect")));
	ASSERT_TRUE(log.WaitFor("socket_close /chat"));
	ExpectEcho(client.socket());
	EXPECT_EQ(log.Count("close normal"), 0u);

	// Asked for again, the namespace opens again on the same connection.
	ExpectEcho(client.socket("/chat"));
	EXPECT_EQ(log.Count("socket_open /chat"), 2u);
	EXPECT_EQ(log.Count("open"), 1u);
}

TEST_P(ConformanceTest, RefusedNamespaceReportsTheError)
{
	// A refusal is a failed attempt: with none left, the client fails.
	client.set_reconnect_attempts(0);
	std::promise<sio::message::ptr> error;
	client.socket()->on_error([&](const sio::message::ptr &m) { error.set_value(m); });
	ListenerLog errors;
	client.set_connect_error_listener([&](sio::client::connect_error kind, const std::string &why) {
		errors.Add(std::to_string(kind) + " " + why);
	});
	client.connect(Server().url(), {{"reject", "1"}});
	auto got = error.get_future();
	ASSERT_EQ(got.wait_for(10s), std::future_status::ready);
	sio::message::ptr m = got.get();
	ASSERT_EQ(m->get_flag(), sio::message::flag_object);
	EXPECT_EQ(m->get_map().at("message")->get_string(), "rejected");
	EXPECT_EQ(log.Count("socket_open /"), 0u);
	ASSERT_TRUE(log.WaitFor("fail")) << Join(log.Entries());
	EXPECT_EQ(errors.Entries(),
		  std::vector<std::string>{
		      std::to_string(sio::client::connect_error_refused) + " rejected"});
	EXPECT_EQ(log.Count("close normal") + log.Count("close drop"), 0u);
}

TEST_P(ConformanceTest, ConnectionEndsAsEachPeerEndsIt)
{
	struct Case {
		const char *action; // what the server does; "" for the client's own close()
		std::vector<std::string> expected;
	};
	const std::vector<Case> cases = {
	    {"", {"socket_close /", "close normal"}},
	    {"close", {"socket_close /", "close normal"}},
	    {"nsp_disconnect", {"socket_close /", "close normal"}},
	    {"cut", {"socket_close /", "reconnect 1 20", "reconnecting", "open", "socket_open /"}},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.action);
		Open();
		size_t mark = log.Size();
		if (*c.action) {
			Admin(c.action);
			ASSERT_TRUE(
			    log.WaitFor(c.expected.back(), log.Count(c.expected.back()) + 1));
		} else {
			client.close();
			EXPECT_FALSE(client.opened());
		}
		EXPECT_EQ(Join(log.EntriesFrom(mark)), Join(c.expected));
		client.close();
	}
}

TEST_P(ConformanceTest, EmitBeforeOpenIsSentOnceOpen)
{
	client.connect(Server().url());
	auto ack = EmitAndWait(client.socket(), "echo", sio::message::list("early"));
	ASSERT_TRUE(ack);
	EXPECT_EQ(ToJson(*ack), "[\"early\"]");
}

// A cut before the connection counts as established is a failed attempt to the client, a
// cut after it a drop: two roads through the client, and no acknowledgement of the cut
// connection may run on either.
TEST_P(ConformanceTest, AcknowledgementsOfADroppedConnectionNeverRun)
{
	// Shared with the listeners, which may outlive this body on the network thread.
	auto ran = std::make_shared<std::atomic<int>>(0);
	auto failedAttempts = std::make_shared<ListenerLog>();
	client.set_connect_error_listener(
	    [failedAttempts](sio::client::connect_error kind, const std::string &) {
		    failedAttempts->Add(std::to_string(kind));
	    });
	// The server cuts the link 5 ms after its own acknowledgement of the command. It never
	// answers "unanswered". True when the client is back and the cut was a drop, not a
	// failed attempt.
	auto cutBehindUnanswered = [&] {
		const size_t failed = failedAttempts->Size();
		const size_t opened = log.Count("socket_open /");
		client.socket()->emit("admin", AdminCommand("cut"));
		for (int i = 0; i < 50; ++i)
			client.socket()->emit("unanswered", sio::int_message::create(i),
					      [ran](const sio::message::list &) { ++*ran; });
		EXPECT_TRUE(log.WaitFor("socket_open /", opened + 1)) << Join(log.Entries());
		return failedAttempts->Size() == failed;
	};

	// The server pings every 25 s: nothing establishes the connection this early.
	Open();
	EXPECT_FALSE(cutBehindUnanswered()) << "the cut came after the connection was established";
	ExpectEcho(client.socket());

	// A ping of the server's, answered while the namespace is open, establishes it.
	client.socket()->on("pinged", [this](sio::event &) { log.Add("event pinged"); });
	Admin("ping");
	ASSERT_TRUE(log.WaitFor("event pinged")) << Join(log.Entries());
	EXPECT_TRUE(cutBehindUnanswered()) << "the cut came before the connection was established";
	ExpectEcho(client.socket());
	std::this_thread::sleep_for(100ms);
	EXPECT_EQ(ran->load(), 0);
}

INSTANTIATE_TEST_SUITE_P(Servers, ConformanceTest, ::testing::Values(Kind::Python, Kind::Node),
			 [](const auto &info) { return PeerServer::KindName(info.param); });

// Transport-level checks need one server only.
class TransportTest : public ::testing::Test
{
protected:
	ListenerLog log;
	sio::client client;

	void SetUp() override
	{
		client.set_reconnect_delay(10);
		client.set_reconnect_delay_max(30);
		log.Attach(client);
	}
};

TEST_F(TransportTest, TlsAcceptsOnlyTheTrustedServerUnderItsName)
{
	PeerServer::Options other;
	other.cert = TestCa::Shared().otherNameCert;
	other.key = TestCa::Shared().otherNameKey;
	PeerServer misnamed(other);
	const std::string good = PeerServer::Shared(Kind::Node).url();

	struct Case {
		std::string caFile;
		std::string url;
		const char *outcome;
		const char *reason; // the verification's, for a refused certificate
	};
	const Case cases[] = {
	    {TestCa::Shared().caFile, good, "socket_open /", ""},
	    {TestCa::Shared().caFile,
	     "https://localhost:" + std::to_string(PeerServer::Shared(Kind::Node).port()),
	     "socket_open /", ""},
	    {TestCa::Shared().strangerCaFile, good, "fail", "unable to get local issuer certificate"},
	    {TestCa::Shared().caFile, misnamed.url(), "fail", "host name mismatch"},
	    {"/nonexistent/cacert.pem", good, "fail", "unable to get local issuer certificate"},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.caFile + " " + c.url);
		ListenerLog probeLog;
		ListenerLog errors;
		sio::client probe;
		probeLog.Attach(probe);
		probe.set_connect_error_listener(
		    [&](sio::client::connect_error kind, const std::string &why) {
			    if (kind == sio::client::connect_error_certificate)
				    errors.Add(why.substr(why.rfind(": ") + 2));
		    });
		probe.set_reconnect_attempts(0);
		probe.set_ca_file(c.caFile);
		probe.connect(c.url);
		ASSERT_TRUE(probeLog.WaitFor(c.outcome)) << Join(probeLog.Entries());
		probe.close();
		EXPECT_EQ(probeLog.Count("open"), std::string(c.outcome) == "fail" ? 0u : 1u);
		EXPECT_EQ(Join(errors.Entries()), c.reason);
	}
}

TEST_F(TransportTest, UnreachableServerBacksOffThenFails)
{
	client.set_ca_file(TestCa::Shared().caFile);
	client.set_reconnect_attempts(4);
	client.connect("https://127.0.0.1:" + std::to_string(DeadPort()));
	ASSERT_TRUE(log.WaitFor("fail"));
	EXPECT_EQ(Join(log.Entries()),
		  "reconnect 1 10 | reconnecting | reconnect 2 20 | reconnecting | "
		  "reconnect 3 30 | reconnecting | reconnect 4 30 | reconnecting | fail");
	client.close(); // after a final failure there is nothing more to report
	EXPECT_EQ(log.Count("close normal"), 0u);
}

TEST_F(TransportTest, UnlimitedAttemptsGoOnUntilClosed)
{
	client.set_ca_file(TestCa::Shared().caFile);
	client.set_reconnect_attempts(-1);
	client.connect("https://127.0.0.1:" + std::to_string(DeadPort()));
	ASSERT_TRUE(log.WaitFor("reconnect 6 30"));
	client.close();
	EXPECT_EQ(log.Count("fail"), 0u);
	EXPECT_EQ(log.Entries().back(), "close normal");
}

TEST_F(TransportTest, UnusableAddressFailsOnTheNetworkThread)
{
	client.connect("http://127.0.0.1:1");
	ASSERT_TRUE(log.WaitFor("fail"));
	EXPECT_EQ(log.Count("reconnecting"), 0u);
}

TEST_F(TransportTest, SilentServerCountsAsADrop)
{
	PeerServer::Options quick;
	quick.pingInterval = 150;
	quick.pingTimeout = 150;
	PeerServer server(quick);
	client.set_ca_file(TestCa::Shared().caFile);
	client.connect(server.url());
	ASSERT_TRUE(log.WaitFor("socket_open /"));
	// Pings keep the connection up well past one ping period.
	std::this_thread::sleep_for(700ms);
	EXPECT_EQ(log.Count("reconnecting"), 0u);

	ASSERT_TRUE(EmitAndWait(client.socket(), "admin", AdminCommand("silence")));
	ASSERT_TRUE(log.WaitFor("socket_open /", 2)) << Join(log.Entries());
	EXPECT_EQ(log.Count("reconnect 1 10"), 1u);
}

} // namespace
