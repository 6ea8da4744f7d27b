// Measures what the hub costs per receiver against a bare invoke-by-name, and how many
// events per second a worker thread can post through it to the GUI thread.
// Run: bin/bench_event_hub (prints the hub/bare ratio at the end; the goal is <= 1.5).
#include <QCoreApplication>
#include <QEventLoop>
#include <QObject>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "EngineEventObserve.h"

namespace
{

class CountingReceiver : public QObject
{
	Q_OBJECT
public:
	long long sum = 0;
	int calls = 0;
public slots:
	void OnRoomStop(int code)
	{
		sum += code;
		++calls;
	}
};

void BM_BareInvoke(benchmark::State &state)
{
	CountingReceiver receiver;
	int code = 0;
	for (auto _ : state)
		QMetaObject::invokeMethod(&receiver, "OnRoomStop", Qt::AutoConnection,
					  Q_ARG(int, ++code));
	benchmark::DoNotOptimize(receiver.sum);
	state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BareInvoke);

// A post on the GUI thread: the hop into the hub's slot plus the direct fan-out to every
// receiver. Items are receiver calls.
void BM_HubFanOut(benchmark::State &state)
{
	EngineEventObserve *hub = EngineEventObserve::Create();
	std::vector<std::unique_ptr<CountingReceiver>> receivers;
	for (int i = 0; i < state.range(0); ++i) {
		receivers.push_back(std::make_unique<CountingReceiver>());
		hub->Subscribe("OnRoomStop", receivers.back().get());
	}
	int code = 0;
	for (auto _ : state)
		hub->PostRoomStop(++code);
	state.SetItemsProcessed(state.iterations() * state.range(0));
	receivers.clear();
	EngineEventObserve::Release();
}
BENCHMARK(BM_HubFanOut)->Arg(1)->Arg(8)->Arg(32);

// A worker posts a batch while the GUI thread's loop runs the queued calls, until every
// event has reached the one receiver. Items are events.
void RunQueuedBatch(benchmark::State &state, CountingReceiver &receiver,
		    const std::function<void(int)> &post)
{
	const int batch = int(state.range(0));
	for (auto _ : state) {
		receiver.calls = 0;
		std::thread worker([&post, batch] {
			for (int i = 0; i < batch; ++i)
				post(i);
		});
		while (receiver.calls < batch)
			QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
		worker.join();
	}
	state.SetItemsProcessed(state.iterations() * batch);
}

// The reference: the worker queues the receiver's slot itself.
void BM_BareQueuedFromWorker(benchmark::State &state)
{
	CountingReceiver receiver;
	RunQueuedBatch(state, receiver, [&receiver](int code) {
		QMetaObject::invokeMethod(&receiver, "OnRoomStop", Qt::QueuedConnection,
					  Q_ARG(int, code));
	});
}
BENCHMARK(BM_BareQueuedFromWorker)->Arg(1000)->UseRealTime();

void BM_QueuedPostsFromWorker(benchmark::State &state)
{
	EngineEventObserve *hub = EngineEventObserve::Create();
	CountingReceiver receiver;
	hub->Subscribe("OnRoomStop", &receiver);
	RunQueuedBatch(state, receiver, [hub](int code) { hub->PostRoomStop(code); });
	EngineEventObserve::Release();
}
BENCHMARK(BM_QueuedPostsFromWorker)->Arg(1000)->UseRealTime();

// Keeps each run's time per item, to print the ratio once everything has run.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
	std::map<std::string, double> nsPerItem;

	void ReportRuns(const std::vector<Run> &runs) override
	{
		ConsoleReporter::ReportRuns(runs);
		for (const Run &run : runs) {
			const auto items = run.counters.find("items_per_second");
			if (run.run_type == Run::RT_Iteration && items != run.counters.end() &&
			    items->second.value > 0)
				nsPerItem[run.benchmark_name()] = 1e9 / items->second.value;
		}
	}
};

} // namespace

int main(int argc, char **argv)
{
	QCoreApplication app(argc, argv);
	benchmark::Initialize(&argc, argv);
	RatioReporter reporter;
	benchmark::RunSpecifiedBenchmarks(&reporter);
	benchmark::Shutdown();

	const auto bare = reporter.nsPerItem.find("BM_BareInvoke");
	if (bare == reporter.nsPerItem.end())
		return 0;
	for (const char *fanOut : {"BM_HubFanOut/1", "BM_HubFanOut/8", "BM_HubFanOut/32"}) {
		const auto hub = reporter.nsPerItem.find(fanOut);
		if (hub != reporter.nsPerItem.end())
			std::printf("hub/bare ratio per receiver (%s): %.2f\n", fanOut,
				    hub->second / bare->second);
	}
	const auto bareQueued = reporter.nsPerItem.find("BM_BareQueuedFromWorker/1000/real_time");
	const auto hubQueued = reporter.nsPerItem.find("BM_QueuedPostsFromWorker/1000/real_time");
	if (bareQueued != reporter.nsPerItem.end() && hubQueued != reporter.nsPerItem.end())
		std::printf("hub/bare ratio of queued posts from a worker: %.2f\n",
			    hubQueued->second / bareQueued->second);
	return 0;
}

#include "BenchEventHub.moc"
