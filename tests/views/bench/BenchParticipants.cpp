// The participant list at 10,000 users, against the plain Qt models it is built on:
//   1. adding the users through the hub's events, against the same inserts into a
//      QStandardItemModel under a sorting QSortFilterProxyModel (goal <= 2);
//   2. switching the search on and off, against one invalidateFilter() per switch on the
//      same plain models (goal <= 2);
//   3. scrolling through every row page by page: the longest frame (goal <= 16 ms) and
//      the memory the scrolling added (goal <= 4 MiB: painted rows keep nothing).
// Runs offscreen or on an X display:  bin/bench_participants
#include "BenchApplication.h"
#include "EngineEventObserve.h"
#include "RoomManager.h"
#include "UserListItemDelegate.h"
#include "UserSortFilterProxyModel.h"
#include "UsersListView.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QListView>
#include <QScrollBar>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>

#include <enginekit/LiveCoreEngine.h>
#include <enginekit/testing/EngineProbe.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace
{

const int userCount = 10000;
const int runs = 5;

std::vector<SharedUserPtr> MakeUsers()
{
	const char *types[] = {"student", "guest", "student", "student"};
	std::vector<SharedUserPtr> users;
	for (int i = 0; i < userCount; ++i) {
		SharedUserPtr user = CreateLiveUser();
		// Ids and names in a scrambled order, so each insert lands somewhere in the middle.
		int key = (i * 7919) % userCount;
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
	}
};

void PrintRatio(const char *what, double value, const char *op, double goal)
{
	std::printf("ratio %s: %.3f (goal %s %.0f)\n", what, value, op, goal);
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

	std::vector<double> listAdd, plainAdd, listSearch, plainSearch;
	for (int run = 0; run < runs; ++run) {
		std::vector<SharedUserPtr> users = MakeUsers();
		std::vector<QString> nicks;
		for (const SharedUserPtr &user : users)
			nicks.push_back(QString::fromStdString(user->UserNickName()));
		for (int i = 0; i < userCount; i += 10)
			users[i]->SetUserSearch(true);

		auto list = std::make_unique<UsersListView>();
		QElapsedTimer clock;
		clock.start();
		for (const SharedUserPtr &user : users)
			hub->PostAddLiveUser(user);
		listAdd.push_back(clock.nsecsElapsed() / 1e6);

		Plain plain;
		clock.restart();
		for (const QString &nick : nicks) {
			auto *item = new QStandardItem(nick);
			item->setEditable(false);
			plain.model.appendRow(item);
		}
		plainAdd.push_back(clock.nsecsElapsed() / 1e6);

		// Each switch is asked for its rows, as the view's next paint does.
		int shown = 0;
		clock.restart();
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
		// Both show every posted user, and every tenth in search mode.
		if (shown != 2 * (userCount + userCount / 10))
			std::fprintf(stderr, "unexpected rows shown: %d\n", shown);
		if (list->model()->rowCount() != userCount || plain.proxy.rowCount() != userCount)
			std::fprintf(stderr, "unexpected row counts\n");
	}

	// Scrolling: a list of the panel's size, painted page by page down to the last row.
	UsersListView list;
	list.setItemDelegate(new UserListItemDelegate(&list));
	list.resize(360, 600);
	list.show();
	for (const SharedUserPtr &user : MakeUsers())
		hub->PostAddLiveUser(user);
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

	std::printf("adding %d users: list %.1f ms, plain models %.1f ms\n", userCount,
		    Median(listAdd), Median(plainAdd));
	std::printf("search on and off: list %.2f ms, plain invalidate %.2f ms\n",
		    Median(listSearch), Median(plainSearch));
	std::printf("scrolling %d rows: longest frame %.2f ms, memory %+.2f MiB\n", userCount,
		    longest, memoryGrowth);
	PrintRatio("adding users list/plain", Median(listAdd) / Median(plainAdd), "<=", 2);
	PrintRatio("search switch list/plain", Median(listSearch) / Median(plainSearch), "<=", 2);
	PrintRatio("longest scrolling frame ms", longest, "<=", 16);
	PrintRatio("memory added by scrolling MiB", std::max(0.0, memoryGrowth), "<=", 4);

	EngineProbe::ForceActive(-1);
	RoomManager::DestroyInstance();
	EngineEventObserve::Release();
	return 0;
}
