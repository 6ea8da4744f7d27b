// Measures what the hub costs per receiver against a bare fan-out that calls each
// receiver's slot through the slot's meta method, found once (the least a delivery by
// name can do per receiver), and, for the record, against a bare invoke-by-name; and how many
// events per second a worker thread can post through it to the GUI thread against the
// worker queuing the receiver's slot itself. Each benchmark runs several times; the ratio
// lines at the end compare the medians.
// Run: taskset -c 0,1 bin/bench_event_hub
#include <QCoreApplication>
#include <QEventLoop>
#include <QMetaMethod>
#include <QObject>

#include <benchmark/benchmark.h>

#include <algorithm>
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
BENCHMARK(BM_BareInvoke)->Repetitions(5);

// The same fan-out without the hub: the slot's meta method found once, then each receiver's
// slot called through it. Items are receiver calls.
void BM_BareFanOut(benchmark::State &state)
{
	std::vector<std::unique_ptr<CountingReceiver>> receivers;
	for (int i = 0; i < state.range(0); ++i)
		receivers.push_back(std::make_unique<CountingReceiver>());
	const QMetaObject &meta = CountingReceiver::staticMetaObject;
	const QMetaMethod slot = meta.method(meta.indexOfSlot("OnRoomStop(int)"));
	int code = 0;
	for (auto _ : state) {
		++code;
		for (const auto &receiver : receivers)
			slot.invoke(receiver.get(), Qt::DirectConnection, Q_ARG(int, code));
	}
	benchmark::DoNotOptimize(receivers.front()->sum);
	state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_BareFanOut)->Arg(1)->Arg(8)->Arg(32)->Repetitions(5);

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
BENCHMARK(BM_HubFanOut)->Arg(1)->Arg(8)->Arg(32)->Repetitions(5);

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
BENCHMARK(BM_BareQueuedFromWorker)->Arg(1000)->UseRealTime()->Repetitions(5);

void BM_QueuedPostsFromWorker(benchmark::State &state)
{
	EngineEventObserve *hub = EngineEventObserve::Create();
	CountingReceiver receiver;
	hub->Subscribe("OnRoomStop", &receiver);
	RunQueuedBatch(state, receiver, [hub](int code) { hub->PostRoomStop(code); });
	EngineEventObserve::Release();
}
BENCHMARK(BM_QueuedPostsFromWorker)->Arg(1000)->UseRealTime()->Repetitions(5);

// Keeps each repetition's time per item, to print the ratios once everything has run.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
	// Without colours, whose codes would run into the ratio lines.
	RatioReporter() : ConsoleReporter(OO_Tabular) {}

	void ReportRuns(const std::vector<Run> &runs) override
	{
		ConsoleReporter::ReportRuns(runs);
		for (const Run &run : runs) {
			const auto items = run.counters.find("items_per_second");
			if (run.run_type == Run::RT_Iteration && items != run.counters.end() &&
			    items->second.value > 0)
				nsPerItem[NameWithoutRepeats(run)].push_back(1e9 /
									     items->second.value);
		}
	}

	// The median time per item of the benchmark's repetitions, or 0 when it did not run.
	double Median(const std::string &name) const
	{
		const auto found = nsPerItem.find(name);
		if (found == nsPerItem.end())
			return 0;
		std::vector<double> values = found->second;
		std::sort(values.begin(), values.end());
		return values[values.size() / 2];
	}

private:
	// "BM_HubFanOut/1/repeats:5" as "BM_HubFanOut/1".
	static std::string NameWithoutRepeats(const Run &run)
	{
		std::string name = run.run_name.str();
		const size_t at = name.find("/repeats:");
		if (at != std::string::npos)
			name.erase(at, name.find('/', at + 1) - at);
		return name;
	}

	std::map<std::string, std::vector<double>> nsPerItem;
};

void PrintRatio(const RatioReporter &reporter, const char *what, const char *subject,
		const char *baseline, const char *goal)
{
	const double subjectNs = reporter.Median(subject);
	const double baselineNs = reporter.Median(baseline);
	if (subjectNs > 0 && baselineNs > 0)
		std::printf("ratio %s: %.3f (goal %s)\n", what, subjectNs / baselineNs, goal);
}

} // namespace

int main(int argc, char **argv)
{
	QCoreApplication app(argc, argv);
	benchmark::Initialize(&argc, argv);
	RatioReporter reporter;
	benchmark::RunSpecifiedBenchmarks(&reporter);
	benchmark::Shutdown();

	PrintRatio(reporter, "hub post to one receiver against a bare fan-out",
		   "BM_HubFanOut/1", "BM_BareFanOut/1", "<= 8");
	PrintRatio(reporter, "hub post per receiver of 8 against a bare fan-out",
		   "BM_HubFanOut/8", "BM_BareFanOut/8", "<= 4");
	PrintRatio(reporter, "hub post per receiver of 32 against a bare fan-out",
		   "BM_HubFanOut/32", "BM_BareFanOut/32", "<= 4");
	const double hubOne = reporter.Median("BM_HubFanOut/1");
	const double byName = reporter.Median("BM_BareInvoke");
	if (hubOne > 0 && byName > 0)
		std::printf("for the record, hub post to one receiver against a bare invoke by "
			    "name: %.3f\n",
			    hubOne / byName);
	// In wall-clock time, which a busy machine blurs: for the record, no goal.
	const double queuedHub = reporter.Median("BM_QueuedPostsFromWorker/1000/real_time");
	const double queuedBare = reporter.Median("BM_BareQueuedFromWorker/1000/real_time");
	if (queuedHub > 0 && queuedBare > 0)
		std::printf("hub posts from a worker against queuing the slot itself: %.3f\n",
			    queuedHub / queuedBare);
	return 0;
}

#include "BenchEventHub.moc"
