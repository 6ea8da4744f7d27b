// bench_socketio: our socket.io client against the npm socket.io-client, on the same
// local server: an acknowledged emit's round trip, one at a time, and 10,000 emits sent at
// once until their acknowledgements are in. The goals are each client's own work: its
// process's CPU (every thread: ours in this process, node's in its own) over the same
// spans; the server's is on neither side. The times on the clock are printed for the
// record: most of a round trip is the server and the threads' wake-ups, so a client twice
// as slow barely moves them. Rounds alternate which client goes first; one ratio line per
// goal, the median of the rounds' ratios (ours / theirs).
//
//   bench_socketio [--server node|python] [--rounds N]
//
// The npm peers (socket.io and socket.io-client in tests/socketio/peers/node_modules) come
// from scripts/install-deps.sh, or `npm ci` in tests/socketio/peers.

#include "PeerServer.h"
#include "SioTestHelpers.h"
#include "TestCa.h"

#include <sio/client.h>
#include <sio/message_kinds.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <time.h>

#include <util/base.h>

namespace
{

constexpr int rttCount = 2000;
constexpr int burstCount = 10000;

struct Result {
	double rttUs = 0;
	double burstMs = 0;
	// The client process's CPU (every thread) over the same spans.
	double rttCpuUs = 0;
	double burstCpuMs = 0;
};

// CPU microseconds of every thread of this process so far.
double ProcessCpuMicros()
{
	timespec now = {};
	clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
	return double(now.tv_sec) * 1e6 + double(now.tv_nsec) / 1e3;
}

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
	double cpu = ProcessCpuMicros();
	for (int i = 0; i < rttCount; ++i) {
		socket->emit("echo", sio::message::list("round trip"), onAck);
		if (!acks.WaitFor(++expected))
			throw std::runtime_error("acknowledgement missing");
	}
	r.rttUs = Micros(Clock::now() - start) / rttCount;
	r.rttCpuUs = (ProcessCpuMicros() - cpu) / rttCount;

	start = Clock::now();
	cpu = ProcessCpuMicros();
	for (int i = 0; i < burstCount; ++i)
		socket->emit("echo", sio::int_message::create(i), onAck);
	expected += burstCount;
	if (!acks.WaitFor(expected))
		throw std::runtime_error("acknowledgements missing");
	r.burstMs = Micros(Clock::now() - start) / 1000.0;
	r.burstCpuMs = (ProcessCpuMicros() - cpu) / 1000.0;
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
	r.rttCpuUs = json->get_map().at("rtt_cpu_us")->get_double();
	r.burstCpuMs = json->get_map().at("burst_cpu_ms")->get_double();
	return r;
}

double Median(std::vector<double> v)
{
	std::sort(v.begin(), v.end());
	const size_t n = v.size();
	return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

bool Exists(const std::string &path)
{
	struct stat info;
	return stat(path.c_str(), &info) == 0;
}

// What the benchmark needs and does not find, as a line for the user; empty when all is
// there. The reference client is node with the npm socket.io-client, and the node server
// the npm socket.io.
std::string MissingPeers(PeerServer::Kind kind)
{
	const std::string peers = SourceDir() + "/tests/socketio/peers";
	if (std::system("node --version >/dev/null 2>&1") != 0)
		return "node is not installed (Debian's nodejs and npm; scripts/install-deps.sh "
		       "installs them and the npm peers)";
	std::vector<std::string> packages = {"socket.io-client"};
	if (kind == PeerServer::Kind::Node)
		packages.push_back("socket.io");
	std::vector<std::string> missing;
	for (const std::string &package : packages) {
		if (!Exists(peers + "/node_modules/" + package + "/package.json"))
			missing.push_back(package);
	}
	if (missing.empty())
		return {};
	const std::string names =
	    missing.size() == 1 ? "package " + missing[0] : "packages " + missing[0] + " and " + missing[1];
	return "the npm " + names + " " + (missing.size() == 1 ? "is" : "are") +
	       " not installed in " + peers + ": run scripts/install-deps.sh, or `npm ci` in that "
	       "folder";
}

void Quiet(int, const char *, va_list, void *) {}

} // namespace

int main(int argc, char **argv)
{
	PeerServer::Kind kind = PeerServer::Kind::Node;
	int rounds = 9;
	for (int i = 1; i + 1 < argc; i += 2) {
		if (!strcmp(argv[i], "--server"))
			kind = !strcmp(argv[i + 1], "python") ? PeerServer::Kind::Python
							      : PeerServer::Kind::Node;
		else if (!strcmp(argv[i], "--rounds"))
			rounds = std::max(1, atoi(argv[i + 1]));
	}
	base_set_log_handler(Quiet, nullptr);
	const std::string missing = MissingPeers(kind);
	if (!missing.empty()) {
		fprintf(stderr, "bench_socketio: %s\n", missing.c_str());
		return 1;
	}

	try {
		PeerServer server(PeerServer::Options{kind});
		std::vector<double> oursRtt, oursBurst, refRtt, refBurst, oursRttCpu, oursBurstCpu,
		    refRttCpu, refBurstCpu, rttRatios, burstRatios;
		for (int round = 0; round < rounds; ++round) {
			// Which client goes first takes turns, so a change of the machine's load
			// weighs on both alike.
			Result ours, ref;
			if (round % 2 == 0) {
				ours = MeasureOurs(server.url());
				ref = MeasureReference(server.url());
			} else {
				ref = MeasureReference(server.url());
				ours = MeasureOurs(server.url());
			}
			oursRtt.push_back(ours.rttUs);
			oursBurst.push_back(ours.burstMs);
			refRtt.push_back(ref.rttUs);
			refBurst.push_back(ref.burstMs);
			oursRttCpu.push_back(ours.rttCpuUs);
			oursBurstCpu.push_back(ours.burstCpuMs);
			refRttCpu.push_back(ref.rttCpuUs);
			refBurstCpu.push_back(ref.burstCpuMs);
			rttRatios.push_back(ours.rttCpuUs / ref.rttCpuUs);
			burstRatios.push_back(ours.burstCpuMs / ref.burstCpuMs);
			printf("round %d: ours CPU %.1f us / %.1f ms (clock %.1f us / %.1f ms), "
			       "reference CPU %.1f us / %.1f ms (clock %.1f us / %.1f ms)\n",
			       round + 1, ours.rttCpuUs, ours.burstCpuMs, ours.rttUs, ours.burstMs,
			       ref.rttCpuUs, ref.burstCpuMs, ref.rttUs, ref.burstMs);
		}
		printf("\nserver: %s, median of %d rounds\n", PeerServer::KindName(kind), rounds);
		printf("%-40s %14s %19s\n", "", "ours", "socket.io-client");
		printf("%-40s %11.1f us %16.1f us\n", "acknowledged emit, client CPU",
		       Median(oursRttCpu), Median(refRttCpu));
		printf("%-40s %11.1f ms %16.1f ms\n", "10,000 acknowledged emits, client CPU",
		       Median(oursBurstCpu), Median(refBurstCpu));
		printf("%-40s %11.1f us %16.1f us\n", "acknowledged emit, round trip (clock)",
		       Median(oursRtt), Median(refRtt));
		printf("%-40s %11.1f ms %16.1f ms\n", "10,000 acknowledged emits (clock)",
		       Median(oursBurst), Median(refBurst));
		// A native client should beat the Node one clearly; ours takes about a fifth of
		// node's CPU, so the goals sit where a client twice as slow as ours fails.
		printf("ratio acknowledged emit round trip, client CPU to socket.io-client: %.3f "
		       "(goal <= 0.35)\n",
		       Median(rttRatios));
		printf("ratio 10,000 acknowledged emits at once, client CPU to socket.io-client: "
		       "%.3f (goal <= 0.35)\n",
		       Median(burstRatios));
	} catch (const std::exception &e) {
		fprintf(stderr, "bench_socketio: %s\n", e.what());
		return 1;
	}
	return 0;
}
