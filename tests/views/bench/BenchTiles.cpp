// The tile containers against the plain Qt they are built on:
//   1. laying out 64, 200 and 640 tiles in the grid (each tile with its overlays, which
//      show over their tile), against filling a plain QGridLayout with as many plain native
//      widgets the same way, laid out once (goal <= 1.5 at each count, so a layout that
//      grows faster than the plain one fails at the larger counts);
//   2. moving the main window with 16 tiles (every overlay, the main view's too, is a
//      child window of its view and moves with it), against moving a plain window holding
//      16 plain native widgets (goal <= 2).
// Both sides of a goal run in alternating rounds; each round ends when the event loop has
// nothing left to do. The tiles and their overlays are X windows, so it runs on an X
// display:  xvfb-run -a bin/bench_tiles
#include "BenchApplication.h"
#include "FViewContainWidget.h"
#include "LocalVideoView.h"
#include "RoomManager.h"
#include "VideoViewBase.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace
{

// Rounds of each side. A round of window moves takes either a few milliseconds or several
// times that, as busy as the X server happens to be (it also draws the tiles' displays),
// so the moves take many more rounds for a median that a few slow ones do not decide.
const int layoutRounds = 9;
const int moveRounds = 41;

void Settle()
{
	for (int i = 0; i < 3; ++i)
		QCoreApplication::processEvents(QEventLoop::AllEvents);
}

using Step = std::function<void(int)>;

// The median milliseconds of each side's rounds, run alternately. A round is timed from
// the subject's (or baseline's) call until the event loop has done what it caused; its
// preparation, settled first, is not timed.
double Ratio(const char *what, int rounds, const Step &prepareSubject, const Step &subject,
	     const Step &prepareBaseline, const Step &baseline)
{
	std::vector<double> subjectMs, baselineMs;
	QElapsedTimer clock;
	for (int round = 0; round < rounds; ++round) {
		prepareSubject(round);
		Settle();
		clock.start();
		subject(round);
		Settle();
		subjectMs.push_back(clock.nsecsElapsed() / 1e6);
		prepareBaseline(round);
		Settle();
		clock.start();
		baseline(round);
		Settle();
		baselineMs.push_back(clock.nsecsElapsed() / 1e6);
	}
	std::sort(subjectMs.begin(), subjectMs.end());
	std::sort(baselineMs.begin(), baselineMs.end());
	const double subjectMedian = subjectMs[rounds / 2];
	const double baselineMedian = baselineMs[rounds / 2];
	std::printf("%s: %.2f ms against %.2f ms\n", what, subjectMedian, baselineMedian);
	return subjectMedian / baselineMedian;
}

std::vector<SharedUserPtr> MakeUsers(int count)
{
	std::vector<SharedUserPtr> users;
	for (int i = 0; i < count; ++i) {
		auto user = std::make_shared<LiveEngineUser>();
		user->SetUniqueId("u" + std::to_string(i));
		user->SetRtcUid("u" + std::to_string(i));
		user->SetUserType(i % 2 ? "guest" : "student");
		user->SetNickName("Participant " + std::to_string(i));
		users.push_back(user);
	}
	return users;
}

// A main window with its main view and a grid container of `count` views in all.
struct TileWindow {
	QWidget window;
	QVBoxLayout *videoLayout = new QVBoxLayout(&window);
	QVBoxLayout *hostLayout = new QVBoxLayout;
	LocalVideoView *mainView;
	FViewContainWidget *grid;

	explicit TileWindow(int count)
	{
		videoLayout->setContentsMargins(0, 0, 0, 0);
		videoLayout->addLayout(hostLayout);
		mainView = new LocalVideoView(RoomManager::GetInstance()->GetLocalUser(), &window);
		mainView->CreateFloatWidgets();
		hostLayout->addWidget(mainView);
		grid = new FViewContainWidget(hostLayout, mainView, &window);
		videoLayout->insertWidget(0, grid);
		for (const SharedUserPtr &user : MakeUsers(count - 1))
			grid->OnAddRtcUser(user);
		grid->setFixedSize(1280, 720);
		window.show();
		Settle();
		grid->OnUpdateFullTable();
		Settle();
	}
};

// The same fill on plain widgets.
struct PlainGrid {
	QWidget window;
	QGridLayout *layout = new QGridLayout(&window);
	std::vector<QWidget *> widgets;

	explicit PlainGrid(int count)
	{
		layout->setSpacing(1);
		layout->setContentsMargins(0, 0, 0, 0);
		for (int i = 0; i < count; ++i) {
			auto *widget = new QWidget(&window);
			widget->setAttribute(Qt::WA_NativeWindow);
			widget->setAttribute(Qt::WA_DontCreateNativeAncestors);
			widgets.push_back(widget);
		}
		window.setFixedSize(1280, 720);
		window.show();
		Settle();
	}
	void Hide()
	{
		for (QWidget *widget : widgets)
			widget->hide();
	}
	// As plain Qt lays out many widgets at once: the layout is held while they are added
	// and shown (each show would lay it out), then laid out once.
	void Fill(QSize size, int columns)
	{
		layout->setEnabled(false);
		while (QLayoutItem *item = layout->takeAt(0))
			delete item;
		for (size_t i = 0; i < widgets.size(); ++i) {
			widgets[i]->setFixedSize(size);
			layout->addWidget(widgets[i], int(i) / columns, int(i) % columns);
			widgets[i]->show();
		}
		layout->setEnabled(true);
		layout->activate();
	}
};

} // namespace

int main(int argc, char **argv)
{
	if (qEnvironmentVariableIsEmpty("DISPLAY")) {
		std::fprintf(stderr, "bench_tiles needs an X display: run it under xvfb-run\n");
		return 2;
	}
	qputenv("QT_QPA_PLATFORM", "xcb");
	BenchApplication app(argc, argv, "bench_tiles");
	if (!app.Started())
		return 1;
	// The host: every tile has its control overlay.
	ParseBenchHostLogin();

	// 1. The grid's layout of n tiles after a resize of the container (which hid them),
	// four pixels wider or narrower each round, so that every tile takes a new size.
	for (const int count : {64, 200, 640}) {
		TileWindow tiles(count);
		PlainGrid plain(count);
		const int columns = FViewContainWidget::ColumnsFor(count);
		const int rows = (count - 1) / columns + 1;
		const std::string what = "layout of " + std::to_string(count) + " tiles";
		const double ratio = Ratio(
		    what.c_str(), layoutRounds,
		    [&](int round) { tiles.grid->setFixedSize(1280 - round % 2 * 4, 720); },
		    [&](int) { tiles.grid->OnUpdateFullTable(); },
		    [&](int round) {
			    plain.window.setFixedSize(1280 - round % 2 * 4, 720);
			    plain.Hide();
		    },
		    [&](int round) {
			    plain.Fill(QSize((1280 - round % 2 * 4) / columns, 720 / rows),
				       columns);
		    });
		std::printf("ratio laying out %d tiles against filling a QGridLayout with %d "
			    "widgets: %.2f (goal <= 1.5)\n",
			    count, count, ratio);
	}

	// 2. Moving the window: each round moves it 60 times.
	{
		TileWindow tiles(16);
		PlainGrid plain(16);
		plain.Fill(QSize(320, 180), 4);
		Settle();
		const Step nothing = [](int) {};
		const double ratio = Ratio(
		    "moving the window", moveRounds, nothing,
		    [&](int) {
			    for (int step = 0; step < 60; ++step) {
				    tiles.window.move(10 + step % 7, 10 + step % 5);
				    QCoreApplication::processEvents();
			    }
		    },
		    nothing,
		    [&](int) {
			    for (int step = 0; step < 60; ++step) {
				    plain.window.move(10 + step % 7, 10 + step % 5);
				    QCoreApplication::processEvents();
			    }
		    });
		std::printf("ratio moving the main window with 16 tiles against moving a window "
			    "of 16 plain native widgets: %.2f (goal <= 2)\n",
			    ratio);
	}
	return 0;
}
