// bench_socketio: our socket.io client against the npm socket.io-client, on the same
// local server: the mean round trip of an acknowledged emit, and the time to get the
// acknowledgements of 10,000 emits sent at once. Prints both side by side and one ratio
// line per goal (our time / theirs).
//
//   bench_socketio [--server node|python] [--rounds N]

#include "PeerServer.h"
#include "SioTestHelpers.h"
#include "TestCa.h"

#include <sio/client.h>
#include <sio/message_kinds.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include <util/base.h>

namespace
{

constexpr int rttCount = 2000;
constexpr int burstCount = 10000;

struct Result {
	double rttUs = 0;
	double burstMs = 0;
};

using Clock = std::chrono::steady_clock;

double Micros(Clock::duration d)
{
	return std::chrono::duration<double, std::micro>(d).count();
}

// Counts acknowledgements; the caller's thread waits for a number of them, as the room's
// sender thread waits for its acknowledgement.
class AckCounter
{
public:
	void Add()
	{
		{
			std::lock_guard<std::mutex> guard(lock);
			++count;
		}
		changed.notify_one();
	}
	bool WaitFor(long wanted)
	{
		std::unique_lock<std::mutex> guard(lock);
		return changed.wait_for(guard, std::chrono::seconds(60),
					[&] { return count >= wanted; });
	}

private:
	std::mutex lock;
	std::condition_variable changed;
	long count = 0;
};

Result MeasureOurs(const std::string &url)
{
	sio::client client;
	client.set_ca_file(TestCa::Shared().caFile);
	AckCounter opened;
	client.set_socket_open_listener([&](const std::string &) { opened.Add(); });
	client.connect(url);
	if (!opened.WaitFor(1))
		throw std::runtime_error("our client did not connect");
	sio::socket::ptr socket = client.socket();

	AckCounter acks;
	long expected = 0;
	auto onAck = [&acks](const sio::message::list &) { acks.Add(); };
	for (int i = 0; i < 200; ++i) {
		socket->emit("echo", sio::message::list("warm-up"), onAck);
		acks.WaitFor(++expected);
	}

	Result r;
	auto start = Clock::now();
	for (int i = 0; i < rttCount; ++i) {
		socket->emit("echo", sio::message::list("round trip"), onAck);
		if (!acks.WaitFor(++expected))
			throw std::runtime_error("acknowledgement missing");
	}
	r.rttUs = Micros(Clock::now() - start) / rttCount;

	start = Clock::now();
	for (int i = 0; i < burstCount; ++i)
		socket->emit("echo", sio::int_message::create(i), onAck);
	expected += burstCount;
	if (!acks.WaitFor(expected))
		throw std::runtime_error("acknowledgements missing");
	r.burstMs = Micros(Clock::now() - start) / 1000.0;
	client.close();
	return r;
}

Result MeasureReference(const std::string &url)
{
	const std::string command =
	    "node '" + SourceDir() + "/tests/socketio/peers/bench-client.js' --url '" + url +
	    "' --ca '" + TestCa::Shared().caFile + "' --rtt-count " + std::to_string(rttCount) +
	    " --burst-count " + std::to_string(burstCount);
	FILE *out = popen(command.c_str(), "r");
	if (!out)
		throw std::runtime_error("cannot run node");
	std::string line;
	char buffer[512];
	while (fgets(buffer, sizeof(buffer), out))
		line += buffer;
	if (pclose(out) != 0)
		throw std::runtime_error("the reference client failed: " + line);
	sio::message::ptr json = FromJson(line);
	if (!json || json->get_flag() != sio::message::flag_object)
		throw std::runtime_error("unreadable reference result: " + line);
	Result r;
	r.rttUs = json->get_map().at("rtt_us")->get_double();
	r.burstMs = json->get_map().at("burst_ms")->get_double();
	return r;
}

double Median(std::vector<double> v)
{
	std::sort(v.begin(), v.end());
	return v[v.size() / 2];
}

void Quiet(int, const char *, va_list, void *) {}

} // namespace

int main(int argc, char **argv)
{
	PeerServer::Kind kind = PeerServer::Kind::Node;
	int rounds = 3;
	for (int i = 1; i + 1 < argc; i += 2) {
		if (!strcmp(argv[i], "--server"))
			kind = !strcmp(argv[i + 1], "python") ? PeerServer::Kind::Python
							      : PeerServer::Kind::Node;
		else if (!strcmp(argv[i], "--rounds"))
			rounds = std::max(1, atoi(argv[i + 1]));
	}
	base_set_log_handler(Quiet, nullptr);

	try {
		PeerServer server(PeerServer::Options{kind});
		std::vector<double> oursRtt, oursBurst, refRtt, refBurst;
		for (int round = 0; round < rounds; ++round) {
			Result ours = MeasureOurs(server.url());
			Result ref = MeasureReference(server.url());
			oursRtt.push_back(ours.rttUs);
			oursBurst.push_back(ours.burstMs);
			refRtt.push_back(ref.rttUs);
			refBurst.push_back(ref.burstMs);
			printf("round %d: ours %.1f us / %.1f ms, reference %.1f us / %.1f ms\n",
			       round + 1, ours.rttUs, ours.burstMs, ref.rttUs, ref.burstMs);
		}
		double rttOurs = Median(oursRtt), rttRef = Median(refRtt);
		double burstOurs = Median(oursBurst), burstRef = Median(refBurst);
		printf("\nserver: %s, median of %d rounds\n", PeerServer::KindName(kind), rounds);
		printf("%-34s %14s %19s\n", "", "ours", "socket.io-client");
		printf("%-34s %11.1f us %16.1f us\n", "acknowledged emit, round trip", rttOurs,
		       rttRef);
		printf("%-34s %11.1f ms %16.1f ms\n", "10,000 acknowledged emits", burstOurs,
		       burstRef);
		printf("%-34s %11.0f /s %16.0f /s\n", "  as throughput",
		       burstCount / burstOurs * 1000, burstCount / burstRef * 1000);
		// A native client should beat the Node one clearly; at parity a client twice as
		// slow as ours would still pass.
		printf("ratio acknowledged emit round trip to socket.io-client: %.3f (goal <= 0.75)\n",
		       rttOurs / rttRef);
		printf("ratio 10,000 acknowledged emits at once to socket.io-client: %.3f "
		       "(goal <= 0.75)\n",
		       burstOurs / burstRef);
	} catch (const std::exception &e) {
		fprintf(stderr, "bench_socketio: %s\n", e.what());
		return 1;
	}
	return 0;
}
