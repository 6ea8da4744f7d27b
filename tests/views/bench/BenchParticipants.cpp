// The participant list at 10,000 and 100,000 users. Users arrive as the room posts them,
// a thousand per turn of the event loop, until the list shows them all (the GUI thread's
// CPU time is counted):
//   1. 10,000 users against the same rows added to a bare QStandardItemModel under a
//      sorting QSortFilterProxyModel in a plain QListView, arriving the same way and each
//      turn's arrivals added in one insertion, as the list adds them (goal <= 0.35: the
//      plain models take four to five times as long, so a list twice as slow would fail);
//   2. 100,000 users against 10,000: the cost may grow as n log n, not as n squared
//      (goal <= 12), and while they arrive the GUI thread never stalls for more than 50 ms
//      (a 5 ms timer's longest late tick);
//   3. one user's update repaints at most 2 rows (the delegate's paint calls are counted);
//   4. switching the search on and off, against one invalidateFilter() per switch on the
//      plain models (goal <= 2);
//   5. scrolling through every row page by page: the longest frame (goal <= 16 ms) and
//      the memory the scrolling added (goal <= 4 MiB: painted rows keep nothing).
// Runs offscreen or on an X display:  bin/bench_participants
#include "BenchApplication.h"
#include "EngineEventObserve.h"
#include "RoomManager.h"
#include "UserListItemDelegate.h"
#include "UserSortFilterProxyModel.h"
#include "UsersListModel.h"
#include "UsersListView.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QListView>
#include <QScrollBar>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QTimer>

#include <enginekit/LiveCoreEngine.h>
#include <enginekit/testing/EngineProbe.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace
{

const int smallRoom = 10000;
const int largeRoom = 100000;
const int arrivalChunk = 1000;
const int heartbeatMs = 5;

std::vector<SharedUserPtr> MakeUsers(int count)
{
	const char *types[] = {"student", "guest", "student", "student"};
	std::vector<SharedUserPtr> users;
	users.reserve(size_t(count));
	for (int i = 0; i < count; ++i) {
		SharedUserPtr user = CreateLiveUser();
		// Ids and names in a scrambled order, so each insert lands somewhere in the middle.
		int key = int((long long)i * 7919 % count);
		user->SetUniqueId("u" + std::to_string(key));
		user->SetNickName("Participant " + std::to_string(key));
		user->SetUserType(types[i % 4]);
		user->SetUserActor(i % 4 == 1 ? "Guest" : "Student");
		user->SetConnectStaus(i % 50 == 0 ? ConnectWaiting : ConnectNone);
		users.push_back(user);
	}
	return users;
}

double ResidentMiB()
{
	QFile statm("/proc/self/statm");
	if (!statm.open(QIODevice::ReadOnly))
		return 0;
	QList<QByteArray> fields = statm.readAll().split(' ');
	return fields.value(1).toDouble() * 4096 / (1024.0 * 1024.0);
}

// The plain models with the same sorting and a filter that is switched like the list's.
class PlainProxy : public QSortFilterProxyModel
{
public:
	bool searchMode = false;
	void SetSearchMode(bool on)
	{
		searchMode = on;
		invalidateFilter();
	}

protected:
	bool filterAcceptsRow(int row, const QModelIndex &parent) const override
	{
		return !searchMode ||
		       sourceModel()->index(row, 0, parent).data().toString().endsWith('7');
	}
};

struct Plain {
	QStandardItemModel model;
	PlainProxy proxy;
	QListView view;
	Plain()
	{
		proxy.setDynamicSortFilter(true);
		proxy.setSourceModel(&model);
		proxy.sort(0, Qt::AscendingOrder);
		view.setUniformItemSizes(true);
		view.setModel(&proxy);
		view.resize(360, 600);
	}
};

// The list's delegate, counting the rows it paints.
class CountingDelegate : public UserListItemDelegate
{
public:
	using UserListItemDelegate::UserListItemDelegate;
	void paint(QPainter *painter, const QStyleOptionViewItem &option,
		   const QModelIndex &index) const override
	{
		++painted;
		UserListItemDelegate::paint(painter, option, index);
	}
	mutable int painted = 0;
};

struct Arrival {
	// GUI thread CPU time from the first arrival to the painted view.
	double ms = 0;
	double longestStallMs = 0;
};

// Feeds `count` arrivals through `arrive` (one call per arrival), a chunk per turn of the
// event loop, until `done` holds after the last one; then the view is painted. Returns the
// CPU time the GUI thread spent from the first arrival to the painted view (so other
// programs on a busy machine do not count), and the longest a 5 ms timer on the GUI
// thread came late meanwhile.
Arrival Feed(int count, const std::function<void(int)> &arrive, const std::function<bool()> &done,
	     QWidget *view)
{
	QEventLoop loop;
	QElapsedTimer beat;
	double longest = 0;
	QTimer heartbeat;
	heartbeat.setTimerType(Qt::PreciseTimer);
	heartbeat.setInterval(heartbeatMs);
	QObject::connect(&heartbeat, &QTimer::timeout, [&] {
		longest = std::max(longest, beat.nsecsElapsed() / 1e6 - heartbeatMs);
		beat.restart();
	});
	int next = 0;
	QTimer feeder;
	feeder.setInterval(0);
	QObject::connect(&feeder, &QTimer::timeout, [&] {
		if (next < count) {
			int end = std::min(count, next + arrivalChunk);
			for (; next < end; ++next)
				arrive(next);
			return;
		}
		if (!done())
			return;
		feeder.stop();
		view->repaint();
		loop.quit();
	});
	const double cpuStart = ThreadSeconds();
	beat.start();
	heartbeat.start();
	feeder.start();
	loop.exec();
	Arrival result;
	result.ms = (ThreadSeconds() - cpuStart) * 1000;
	result.longestStallMs = std::max(0.0, longest);
	return result;
}

Arrival AddToList(int count)
{
	std::vector<SharedUserPtr> users = MakeUsers(count);
	EngineEventObserve *hub = EngineEventObserve::Instance();
	UsersListView list;
	list.setItemDelegate(new UserListItemDelegate(&list));
	list.resize(360, 600);
	list.show();
	QCoreApplication::processEvents();
	UsersListModel *model = list.SourceModel();
	Arrival arrival = Feed(
	    count, [&](int i) { hub->PostAddLiveUser(users[size_t(i)]); },
	    [&] { return model->PendingChanges() == 0; }, list.viewport());
	if (model->rowCount() != count)
		std::fprintf(stderr, "bench_participants: %d of %d users listed\n",
			     model->rowCount(), count);
	return arrival;
}

Arrival AddToPlain(int count)
{
	std::vector<QString> nicks;
	for (const SharedUserPtr &user : MakeUsers(count))
		nicks.push_back(QString::fromStdString(user->UserNickName()));
	Plain plain;
	plain.view.show();
	QCoreApplication::processEvents();
	// A turn's arrivals go in together, in one insertion.
	QList<QStandardItem *> turn;
	Arrival arrival = Feed(
	    count,
	    [&](int i) {
		    auto *item = new QStandardItem(nicks[size_t(i)]);
		    item->setEditable(false);
		    turn.append(item);
		    if ((i + 1) % arrivalChunk == 0 || i + 1 == count) {
			    plain.model.invisibleRootItem()->appendRows(turn);
			    turn.clear();
		    }
	    },
	    [] { return true; }, plain.view.viewport());
	if (plain.proxy.rowCount() != count)
		std::fprintf(stderr, "bench_participants: %d plain rows\n", plain.proxy.rowCount());
	return arrival;
}

// Rows painted after one update of a shown user and of one out of view; the larger count.
int RowsRepaintedPerUpdate()
{
	EngineEventObserve *hub = EngineEventObserve::Instance();
	UsersListView list;
	auto *delegate = new CountingDelegate(&list);
	list.setItemDelegate(delegate);
	list.resize(360, 600);
	list.show();
	for (const SharedUserPtr &user : MakeUsers(smallRoom))
		hub->PostAddLiveUser(user);
	UsersListModel *model = list.SourceModel();
	QElapsedTimer wait;
	wait.start();
	while (model->PendingChanges() && wait.elapsed() < 10000)
		QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
	list.viewport()->repaint();
	QCoreApplication::processEvents();

	int most = 0;
	for (int row : {5, smallRoom - 5}) {
		SharedUserPtr user =
		    list.model()->index(row, 0).data(Qt::UserRole).value<SharedUserPtr>();
		QCoreApplication::processEvents();
		delegate->painted = 0;
		// A change that keeps the user's place: a chat ban, then its end.
		user->SetForbitSpeak(true);
		hub->PostForbitSpeak(user, true);
		QCoreApplication::processEvents();
		QCoreApplication::sendPostedEvents();
		most = std::max(most, delegate->painted);
		delegate->painted = 0;
		user->SetForbitSpeak(false);
		hub->PostForbitSpeak(user, false);
		QCoreApplication::processEvents();
		QCoreApplication::sendPostedEvents();
		most = std::max(most, delegate->painted);
	}
	return most;
}

void PrintRatio(const char *what, double value, const char *op, double goal)
{
	std::printf("ratio %s: %.3f (goal %s %g)\n", what, value, op, goal);
}

} // namespace

int main(int argc, char **argv)
{
	if (qEnvironmentVariableIsEmpty("DISPLAY") &&
	    qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
		qputenv("QT_QPA_PLATFORM", "offscreen");
	BenchApplication app(argc, argv, "bench_participants");
	if (!app.Started())
		return 1;
	// The host's view of the list, while streaming in RTC mode.
	ParseBenchHostLogin();
	LiveCoreEngine::GetEngine()->ResetOutputMode(OutputModeRTC);
	EngineProbe::ForceActive(1);
	EngineEventObserve *hub = EngineEventObserve::Instance();

	// Adding users: the list and the plain models, alternating, then the large room; one
	// round of each first, so the memory they take is there for all.
	std::vector<double> listAdd, plainAdd, largeAdd, stalls;
	AddToList(smallRoom);
	AddToPlain(smallRoom);
	AddToList(largeRoom);
	for (int run = 0; run < 5; ++run) {
		listAdd.push_back(AddToList(smallRoom).ms);
		plainAdd.push_back(AddToPlain(smallRoom).ms);
		DrainEvents();
	}
	for (int run = 0; run < 3; ++run) {
		Arrival large = AddToList(largeRoom);
		largeAdd.push_back(large.ms);
		stalls.push_back(large.longestStallMs);
		DrainEvents();
	}
	const int repainted = RowsRepaintedPerUpdate();

	// Switching the search, asked for its rows as the view's next paint does.
	std::vector<double> listSearch, plainSearch;
	for (int run = 0; run < 5; ++run) {
		std::vector<SharedUserPtr> users = MakeUsers(smallRoom);
		for (int i = 0; i < smallRoom; i += 10)
			users[size_t(i)]->SetUserSearch(true);
		auto list = std::make_unique<UsersListView>();
		for (const SharedUserPtr &user : users)
			hub->PostAddLiveUser(user);
		list->SourceModel()->Flush();
		while (list->SourceModel()->PendingChanges())
			list->SourceModel()->Flush();
		Plain plain;
		for (const SharedUserPtr &user : users)
			plain.model.appendRow(
			    new QStandardItem(QString::fromStdString(user->UserNickName())));

		int shown = 0;
		QElapsedTimer clock;
		clock.start();
		list->SetSearchMode(true);
		shown += list->model()->rowCount();
		list->SetSearchMode(false);
		shown += list->model()->rowCount();
		listSearch.push_back(clock.nsecsElapsed() / 1e6);
		clock.restart();
		plain.proxy.SetSearchMode(true);
		shown += plain.proxy.rowCount();
		plain.proxy.SetSearchMode(false);
		shown += plain.proxy.rowCount();
		plainSearch.push_back(clock.nsecsElapsed() / 1e6);
		// Both show every user, and every tenth in search mode.
		if (shown != 2 * (smallRoom + smallRoom / 10))
			std::fprintf(stderr, "unexpected rows shown: %d\n", shown);
	}

	// Scrolling: a list of the panel's size, painted page by page down to the last row.
	UsersListView list;
	list.setItemDelegate(new UserListItemDelegate(&list));
	list.resize(360, 600);
	list.show();
	for (const SharedUserPtr &user : MakeUsers(smallRoom))
		hub->PostAddLiveUser(user);
	while (list.SourceModel()->PendingChanges())
		list.SourceModel()->Flush();
	QCoreApplication::processEvents();
	list.viewport()->repaint();
	double memoryBefore = ResidentMiB();
	double longest = 0;
	QScrollBar *bar = list.verticalScrollBar();
	for (int value = 0; value <= bar->maximum(); value += bar->pageStep()) {
		QElapsedTimer frame;
		frame.start();
		bar->setValue(value);
		list.viewport()->repaint();
		QCoreApplication::processEvents();
		longest = std::max(longest, frame.nsecsElapsed() / 1e6);
	}
	double memoryGrowth = ResidentMiB() - memoryBefore;

	std::printf("adding %d users: list %.1f ms, plain models %.1f ms\n", smallRoom,
		    Median(listAdd), Median(plainAdd));
	std::printf("adding %d users: list %.1f ms, longest stall %.1f ms\n", largeRoom,
		    Median(largeAdd), Median(stalls));
	std::printf("search on and off: list %.2f ms, plain invalidate %.2f ms\n",
		    Median(listSearch), Median(plainSearch));
	std::printf("scrolling %d rows: longest frame %.2f ms, memory %+.2f MiB\n", smallRoom,
		    longest, memoryGrowth);
	PrintRatio("adding 10,000 users list/plain", Median(listAdd) / Median(plainAdd), "<=", 0.35);
	PrintRatio("adding 100,000 users / adding 10,000", Median(largeAdd) / Median(listAdd),
		   "<=", 12);
	PrintRatio("longest GUI stall while 100,000 users arrive ms", Median(stalls), "<=", 50);
	PrintRatio("rows repainted per update of one user", repainted, "<=", 2);
	PrintRatio("search switch list/plain", Median(listSearch) / Median(plainSearch), "<=", 2);
	PrintRatio("longest scrolling frame ms", longest, "<=", 16);
	PrintRatio("memory added by scrolling MiB", std::max(0.0, memoryGrowth), "<=", 4);

	EngineProbe::ForceActive(-1);
	RoomManager::DestroyInstance();
	EngineEventObserve::Release();
	return 0;
}
