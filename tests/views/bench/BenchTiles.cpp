// The tile containers against the plain Qt they are built on:
//   1. laying out 64, 200 and 640 tiles in the grid (each tile a native window with its
//      overlays in a native child window, kept to what they show by an X shape), against
//      filling a plain QGridLayout the same way with as many plain video tiles (a native
//      window with a native child holding a name, an access label, a level icon and the
//      same number of buttons, kept to them by an X shape), laid out once (goal <= 1.5 at
//      each count: ours reads 1.0-1.2, a layout twice as slow about 2);
//   2. moving the main window with 16 tiles, against moving a plain window holding 16
//      plain video tiles: the same native windows, moved by X with their window (goal
//      <= 1.5: ours reads 1.0-1.2).
// Both sides of a goal run in alternating rounds; a round ends when the event loop has
// nothing left to do and the X server has handled every request. What counts is the
// processor time of the program and of the X server in the round (the server moves and
// shapes the windows), its median over the rounds; the time on the clock is printed for the
// record. The tiles and their overlays are X windows, so it runs on an X display:
//   xvfb-run -a bin/bench_tiles
#include "BenchApplication.h"
#include "FViewContainWidget.h"
#include "LocalVideoView.h"
#include "PlainVideoTile.h"
#include "RoomManager.h"
#include "VideoViewBase.h"

#include <QCoreApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QVBoxLayout>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace
{

const int layoutRounds = 15;
const int moveRounds = 61;
const int movesPerRound = 60;
const QSize gridSize(1280, 720);

void Settle()
{
	for (int i = 0; i < 3; ++i)
		QCoreApplication::processEvents(QEventLoop::AllEvents);
}

// Settles until the X server has handled all the round asked of it, and what it sent back
// has been handled.
void Finish()
{
	Settle();
	SyncWithDisplayServer();
	Settle();
}

using Step = std::function<void(int)>;

// The size the grid gives each of n tiles at the width: 16:9 tiles filling the width, or
// the height when their rows would not fit.
QSize TileSize(int count, int width)
{
	const int columns = FViewContainWidget::ColumnsFor(count);
	const int rows = (count - 1) / columns + 1;
	int w = width / columns;
	int h = int(w / (16.0 / 9.0));
	if (rows * h > gridSize.height()) {
		h = gridSize.height() / rows;
		w = int(h * (16.0 / 9.0));
	}
	return QSize(w, h);
}

struct Sample {
	double wallMs = 0;
	double cpuMs = 0;
};

class RoundClock
{
public:
	explicit RoundClock(pid_t server_) : server(server_) {}
	void Start()
	{
		cpuStart = Cpu();
		wall.start();
	}
	Sample Stop() const { return {wall.nsecsElapsed() / 1e6, (Cpu() - cpuStart) * 1e3}; }

private:
	double Cpu() const { return ProcessRunSeconds(getpid()) + ProcessRunSeconds(server); }

	pid_t server;
	QElapsedTimer wall;
	double cpuStart = 0;
};

double MedianOf(const std::vector<Sample> &samples, double Sample::*field)
{
	std::vector<double> values;
	for (const Sample &sample : samples)
		values.push_back(sample.*field);
	return Median(values);
}

// Subject against baseline: each side's rounds run alternately; a round is measured from
// the side's call until Finish, its preparation (settled first) is not. Returns the ratio
// of the medians of processor time, printing both measures for the record.
double Ratio(const char *what, pid_t server, int rounds, const Step &prepareSubject,
	     const Step &subject, const Step &prepareBaseline, const Step &baseline)
{
	std::vector<Sample> ours, plain;
	RoundClock clock(server);
	for (int round = 0; round < rounds; ++round) {
		prepareSubject(round);
		Finish();
		clock.Start();
		subject(round);
		Finish();
		ours.push_back(clock.Stop());
		prepareBaseline(round);
		Finish();
		clock.Start();
		baseline(round);
		Finish();
		plain.push_back(clock.Stop());
	}
	const double oursCpu = MedianOf(ours, &Sample::cpuMs);
	const double plainCpu = MedianOf(plain, &Sample::cpuMs);
	std::printf("%s: processor (program and X server) %.2f ms against %.2f ms; clock %.2f "
		    "ms against %.2f ms (medians of %d rounds)\n",
		    what, oursCpu, plainCpu, MedianOf(ours, &Sample::wallMs),
		    MedianOf(plain, &Sample::wallMs), rounds);
	return oursCpu / plainCpu;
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
		grid->setFixedSize(gridSize);
		window.show();
		Settle();
		grid->OnUpdateFullTable();
		// The control overlay shows only over the tile under the pointer.
		grid->OnShowControlWidget();
		Settle();
	}
};

// The same fill on plain video tiles, nested as the window nests the grid: the first as
// the host's own view (three buttons), then a guest's (five) and a student's (three) in turn.
struct PlainGrid {
	QWidget window;
	QVBoxLayout *outer = new QVBoxLayout(&window);
	QWidget *area = new QWidget(&window);
	QGridLayout *layout = new QGridLayout(area);
	std::vector<PlainVideoTile *> tiles;

	explicit PlainGrid(int count)
	{
		outer->setContentsMargins(0, 0, 0, 0);
		outer->addWidget(area);
		layout->setSpacing(1);
		layout->setContentsMargins(0, 0, 0, 0);
		layout->setAlignment(Qt::AlignHCenter);
		for (int i = 0; i < count; ++i) {
			const QString name = i ? QStringLiteral("Participant %1").arg(i - 1)
					       : QStringLiteral("Host");
			tiles.push_back(new PlainVideoTile(name, i && i % 2 == 0 ? 5 : 3, area));
			tiles.back()->hide();
		}
		area->setFixedSize(gridSize);
		window.show();
		Settle();
	}
	void Resize(QSize size)
	{
		area->setFixedSize(size);
		for (PlainVideoTile *tile : tiles)
			tile->hide();
	}
	// As plain Qt lays out many widgets at once: the layout is held while they are added
	// and shown (each show would lay it out), then laid out once; the buttons show over
	// the tile under the pointer.
	void Fill(QSize size, int columns)
	{
		layout->setEnabled(false);
		while (QLayoutItem *item = layout->takeAt(0))
			delete item;
		for (size_t i = 0; i < tiles.size(); ++i) {
			tiles[i]->setFixedSize(size);
			layout->addWidget(tiles[i], int(i) / columns, int(i) % columns);
			tiles[i]->show();
		}
		layout->setEnabled(true);
		layout->activate();
		const QPoint cursor = QCursor::pos();
		for (PlainVideoTile *tile : tiles)
			tile->ShowButtonsIfHovered(cursor);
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
	const pid_t server = DisplayServerPid();
	if (server < 0) {
		std::fprintf(stderr, "bench_tiles: no lock file for the X server of $DISPLAY\n");
		return 1;
	}

	// 1. The grid's layout of n tiles after a resize of the container (which hid them),
	// four pixels wider or narrower each round, so that every tile takes a new size. The
	// side measured is raised first, as the two windows overlap.
	for (const int count : {64, 200, 640}) {
		TileWindow tiles(count);
		PlainGrid plain(count);
		const int columns = FViewContainWidget::ColumnsFor(count);
		auto width = [](int round) { return gridSize.width() - round % 2 * 4; };
		const std::string what = "layout of " + std::to_string(count) + " tiles";
		const double ratio = Ratio(
		    what.c_str(), server, layoutRounds,
		    [&](int round) {
			    tiles.window.raise();
			    tiles.grid->setFixedSize(width(round), gridSize.height());
		    },
		    [&](int) { tiles.grid->OnUpdateFullTable(); },
		    [&](int round) {
			    plain.window.raise();
			    plain.Resize(QSize(width(round), gridSize.height()));
		    },
		    [&](int round) { plain.Fill(TileSize(count, width(round)), columns); });
		std::printf("ratio laying out %d tiles against filling a QGridLayout with %d plain "
			    "video tiles: %.2f (goal <= 1.5)\n",
			    count, count, ratio);
	}

	// 2. Moving the window: each round moves it 60 times, raised first.
	{
		TileWindow tiles(16);
		PlainGrid plain(16);
		plain.Fill(TileSize(16, gridSize.width()), 4);
		Finish();
		auto moves = [](QWidget &window) {
			for (int step = 0; step < movesPerRound; ++step) {
				window.move(10 + step % 7, 10 + step % 5);
				QCoreApplication::processEvents();
			}
		};
		const double ratio = Ratio(
		    "moving the window", server, moveRounds, [&](int) { tiles.window.raise(); },
		    [&](int) { moves(tiles.window); }, [&](int) { plain.window.raise(); },
		    [&](int) { moves(plain.window); });
		std::printf("ratio moving the main window with 16 tiles against moving a window "
			    "of 16 plain video tiles: %.2f (goal <= 1.5)\n",
			    ratio);
	}
	return 0;
}
