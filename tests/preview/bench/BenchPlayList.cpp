// Three goals of the media play-list, each against its baseline in the same run:
// (1) building a play-list of 1,000 rows (from the play-list file, each row with its file
//     name and its play and delete buttons) and showing it, against a text-only
//     QTableWidget of as many rows with two columns shown the same way, in a window of the
//     dialog's size (goal <= 2);
// (2) the same at 10,000 rows (goal <= 2);
// (3) probing a file the user adds (the dialog's check of its picture size, frame rate and
//     bit rate through the media source, then its row), against opening the same file
//     with libavformat in this process and reading its stream information
//     (avformat_open_input and avformat_find_stream_info; goal <= 1.5).
// Run under an X display: bin/bench_playlist (prints one ratio line per goal).
#include "ActionItemWidget.h"
#include "BenchApplication.h"
#include "EngineTestSupport.h"
#include "MediaManagerDialog.h"
#include "MediaPlayListFile.h"
#include "MediaTestFiles.h"
#include "MediaWindowStandIn.h"
#include "ObsTestRuntime.h"
#include "OBSApp.h"

#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QUrl>

#include "enginekit/LiveCoreEngine.h"

extern "C" {
#include <libavformat/avformat.h>
}

#include <cstdio>
#include <memory>
#include <vector>

namespace
{

const int buildRounds = 5;
const int probeRounds = 15;
// The dialog's size: the text table is shown in a window as large.
QSize dialogSize(720, 512);

// Seconds from nothing to a shown table of the rows: the dialog from its file.
double BuildDialog(MediaWindowStandIn &window, int rowCount)
{
	QElapsedTimer timer;
	timer.start();
	window.OpenMediaManager();
	QCoreApplication::processEvents();
	const double seconds = double(timer.nsecsElapsed()) / 1e9;
	if (window.mediaManager->Table()->model()->rowCount() != rowCount)
		std::fprintf(stderr, "bench_playlist: %d rows built\n",
			     window.mediaManager->Table()->model()->rowCount());
	dialogSize = window.mediaManager->size();
	delete window.mediaManager;
	DrainEvents();
	return seconds;
}

// The same for a plain table of texts.
double BuildTextTable(const QStringList &paths)
{
	QElapsedTimer timer;
	timer.start();
	auto table = std::make_unique<QTableWidget>(0, 2);
	table->resize(dialogSize);
	for (const QString &path : paths) {
		const int row = table->rowCount();
		table->insertRow(row);
		table->setItem(row, 0, new QTableWidgetItem(QFileInfo(path).fileName()));
		table->setItem(row, 1, new QTableWidgetItem(QString()));
	}
	table->show();
	QCoreApplication::processEvents();
	const double seconds = double(timer.nsecsElapsed()) / 1e9;
	table.reset();
	DrainEvents();
	return seconds;
}

void BenchRows(MediaWindowStandIn &window, const QString &folder, int rowCount, double goal)
{
	// The play-list file of the current scene: files that are there.
	QStringList paths;
	OBSDataArrayAutoRelease rows = obs_data_array_create();
	for (int i = 0; i < rowCount; ++i) {
		const QString path =
		    QString("%1/lesson part %2.mp4").arg(folder).arg(i, 4, 10, QChar('0'));
		QFile(path).open(QIODevice::WriteOnly);
		paths << path;
		OBSDataAutoRelease row = obs_data_create();
		obs_data_set_string(row, "path", path.toUtf8().constData());
		obs_data_array_push_back(rows, row);
	}
	OBSDataAutoRelease lists = obs_data_create();
	obs_data_set_array(lists, "lists", rows);
	OBSDataAutoRelease data = obs_data_create();
	OBSSource scene = window.GetCurrentSceneSource();
	obs_data_set_obj(data, obs_source_get_name(scene), lists);
	SaveMediaPlayList(data, MediaPlayListPath("bench"));

	std::vector<double> dialog, plain;
	BuildDialog(window, rowCount);
	BuildTextTable(paths);
	for (int round = 0; round < buildRounds; ++round) {
		plain.push_back(BuildTextTable(paths));
		dialog.push_back(BuildDialog(window, rowCount));
	}
	std::printf("building %d rows: play-list %.1f ms, text-only table %.1f ms\n", rowCount,
		    Median(dialog) * 1000, Median(plain) * 1000);
	std::printf("ratio building %d play-list rows (play-list / text-only table): %.3f "
		    "(goal <= %g)\n",
		    rowCount, Median(dialog) / Median(plain), goal);
}

// Nanoseconds libavformat takes to open the file and read its stream information; -1 when
// it cannot.
double OpenWithLibavformat(const QString &path)
{
	QElapsedTimer timer;
	timer.start();
	AVFormatContext *format = nullptr;
	if (avformat_open_input(&format, path.toUtf8().constData(), nullptr, nullptr) < 0)
		return -1;
	const bool read = avformat_find_stream_info(format, nullptr) >= 0;
	const int64_t bitrate = format->bit_rate;
	avformat_close_input(&format);
	return read && bitrate > 0 ? double(timer.nsecsElapsed()) : -1;
}

void DropFile(QWidget *dialog, const QString &path)
{
	QMimeData data;
	data.setUrls({QUrl::fromLocalFile(path)});
	const QPoint at(dialog->width() / 2, 60);
	QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
	QApplication::sendEvent(dialog, &enter);
	QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
	QApplication::sendEvent(dialog, &drop);
}

bool BenchProbe(MediaWindowStandIn &window, const QString &folder)
{
	const QString clip = folder + "/probe clip.mp4";
	std::string error;
	if (!MakeClip(clip.toStdString(), "testsrc=size=1280x720:rate=30:duration=10",
		      "sine=f=440:duration=10",
		      {"-c:v", "libx264", "-preset", "ultrafast", "-crf", "30", "-c:a", "aac",
		       "-shortest"},
		      error)) {
		std::fprintf(stderr, "bench_playlist: %s\n", error.c_str());
		return false;
	}
	// An empty list: the rows' benchmark left its file (and the one before) behind.
	const QString listFile = QString::fromStdString(MediaPlayListPath("bench"));
	QFile::remove(listFile);
	QFile::remove(listFile + ".bak");
	MediaManagerDialog *dialog = window.OpenMediaManager();
	std::vector<double> added, probed;
	QElapsedTimer timer;
	for (int round = 0; round < probeRounds; ++round) {
		const double opened = OpenWithLibavformat(clip);
		if (opened < 0)
			return false;
		probed.push_back(opened);

		timer.start();
		DropFile(dialog, clip);
		added.push_back(double(timer.nsecsElapsed()));
		QTableView *table = dialog->Table();
		if (table->model()->rowCount() != 1 ||
		    !qobject_cast<ActionItemWidget *>(
			table->indexWidget(table->model()->index(0, 1))))
			return false;
		dialog->OnDeleteItem(table->model()->index(0, 1));
		DrainEvents();
	}
	std::printf("probing a 10 s 720p clip: play-list %.1f ms, libavformat %.1f ms\n",
		    Median(added) / 1e6, Median(probed) / 1e6);
	std::printf("ratio probing a file (play-list / libavformat open and stream info): %.3f "
		    "(goal <= 1.5)\n",
		    Median(added) / Median(probed));
	return true;
}

} // namespace

int main(int argc, char **argv)
{
	BenchApplication app(argc, argv, "bench_playlist");
	if (!app.Started())
		return 1;
	auto runtime = StartBenchRuntime("bench_playlist");
	if (!runtime || !StartBenchEngine("bench_playlist", "RudorEruza.ini", "bench-playlist"))
		return 1;
	LiveCoreEngine *engine = LiveCoreEngine::GetEngine();
	QTemporaryDir folder;
	bool probed = false;
	{
		MediaWindowStandIn window("bench");
		App()->SetMainWindow(&window);
		BenchRows(window, folder.path(), 1000, 2);
		BenchRows(window, folder.path(), 10000, 2);
		probed = BenchProbe(window, folder.path());
		App()->SetMainWindow(nullptr);
	}
	DrainEvents();
	engine->CloseEngine();
	DrainEvents();
	runtime.reset();
	if (!probed) {
		std::fprintf(stderr, "bench_playlist: the probe did not add the file\n");
		return 1;
	}
	return 0;
}
