// Four goals of the source property panels, each against its baseline in the same run:
// (1) painting 50 page thumbnail rows (decoded once and cached) against 50 rows of the same
//     size that draw a bare pixmap held in memory, both painted the way a list paints them;
// (2) a keystroke in the text panel, the panel's own work against a plain edit of the same
//     size in the same theme that sets its text on the source at each change: the
//     keystroke's whole work on the GUI thread (the key, the change handled, the repaint;
//     CPU time), and the change handled alone (from the edit telling of it to the source's
//     update, on the clock). Which side goes first takes turns; each is the median of the
//     ratios over pairs of keystrokes, one in each order. For the record, the time from a
//     keystroke to the end of the first frame that shows it, with the video at 60 frames a
//     second: most of it is the wait for the frame, the same whatever the panel does, so it
//     says little of the panel.
// (3) on the GUI thread, filling the document panel's page list with 10,000 pages and
//     painting it once, against a plain list view of 10,000 rows of text of the same size;
//     the two go first in turn, round by round.
// Run under an X display: bin/bench_panels (prints one ratio line per goal).
#include "BenchApplication.h"
#include "EngineTestSupport.h"
#include "ObsTestRuntime.h"
#include "SourceTestSupport.h"
#include "PageListModel.h"
#include "PageListView.h"
#include "PreviewItemDelegate.h"
#include "TextProperties.h"
#include "previewItemWidget.h"

#include <QElapsedTimer>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QPlainTextEdit>
#include <QStringListModel>
#include <QStyledItemDelegate>
#include <QTemporaryDir>
#include <QTest>

#include "enginekit/LiveCoreEngine.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace
{

const int pageCount = 50;
const int paintRounds = 200;
const int wholeKeystrokes = 200;
const int handlerKeystrokes = 400;
const int frameKeystrokes = 40;
const int bigDocumentPages = 10000;
const int listRounds = 16;

// A row that draws a pixmap it holds: what a thumbnail row costs without any file behind it.
class BarePixmapRow : public QWidget
{
public:
	explicit BarePixmapRow(QPixmap pixmap) : pixmap(std::move(pixmap)) {}

protected:
	void paintEvent(QPaintEvent *) override
	{
		QPainter painter(this);
		painter.drawPixmap(QRect(4, 4, width() - 8, height() - 8), pixmap);
	}

private:
	QPixmap pixmap;
};

// Times both sides once, a first in even turns and b first in odd ones.
void TimeInTurns(int turn, const std::function<double()> &a, const std::function<double()> &b,
		 std::vector<double> &aTimes, std::vector<double> &bTimes)
{
	if (turn % 2 == 0) {
		aTimes.push_back(a());
		bTimes.push_back(b());
	} else {
		bTimes.push_back(b());
		aTimes.push_back(a());
	}
}

// The side timed first pays for what the other then finds in the caches: the ratios of a's
// times to b's over pairs of turns, one in each order.
std::vector<double> PairRatios(const std::vector<double> &a, const std::vector<double> &b)
{
	std::vector<double> ratios;
	for (size_t i = 1; i < a.size() && i < b.size(); i += 2)
		ratios.push_back((a[i - 1] + a[i]) / (b[i - 1] + b[i]));
	return ratios;
}

// (1) Seconds for one round of painting every page row / every bare pixmap into a canvas.
void BenchThumbnails()
{
	// Without the theme, so neither kind of row paints a styled background.
	const QString theme = qApp->styleSheet();
	qApp->setStyleSheet(QString());
	QTemporaryDir folder;
	std::vector<std::unique_ptr<previewItemWidget>> pages;
	std::vector<std::unique_ptr<BarePixmapRow>> bare;
	for (int i = 0; i < pageCount; ++i) {
		QImage page(320, 180, QImage::Format_RGB32);
		page.fill(QColor::fromHsv((i * 7) % 360, 120, 220));
		QPainter(&page).drawText(page.rect(), Qt::AlignCenter, QString::number(i + 1));
		const QString path =
		    folder.filePath(QString("bench_%1_s.jpeg").arg(i, 4, 10, QChar('0')));
		page.save(path, "JPEG", 90);
		auto widget = std::make_unique<previewItemWidget>(path);
		widget->resize(128, 72);
		pages.push_back(std::move(widget));
		// The same picture, decoded once beforehand at the size it is drawn.
		QImageReader reader(path);
		reader.setScaledSize(QSize(120, 64));
		auto row = std::make_unique<BarePixmapRow>(QPixmap::fromImage(reader.read()));
		row->resize(128, 72);
		bare.push_back(std::move(row));
	}
	QImage canvas(128, 72, QImage::Format_ARGB32_Premultiplied);
	// Warm: the rows decode their pictures once.
	for (auto &page : pages)
		page->render(&canvas, QPoint(), QRegion(), QWidget::RenderFlags());

	std::vector<double> rows, pixmaps;
	QElapsedTimer timer;
	for (int round = 0; round < paintRounds; ++round) {
		timer.start();
		for (auto &row : bare)
			row->render(&canvas, QPoint(), QRegion(), QWidget::RenderFlags());
		pixmaps.push_back(double(timer.nsecsElapsed()));
		timer.start();
		for (auto &page : pages)
			page->render(&canvas, QPoint(), QRegion(), QWidget::RenderFlags());
		rows.push_back(double(timer.nsecsElapsed()));
	}
	std::printf("painting %d page thumbnails: cached rows %.1f us, bare pixmaps %.1f us\n",
		    pageCount, Median(rows) / 1000, Median(pixmaps) / 1000);
	std::printf("ratio painting %d cached page thumbnails (rows / bare pixmaps): %.3f "
		    "(goal <= 1.2)\n",
		    pageCount, Median(rows) / Median(pixmaps));
	qApp->setStyleSheet(theme);
}

// A list as the document panel lays it out: one row of 128 x 72 cells, 3 pixels apart.
void LayOutAsPageList(QListView &list)
{
	list.setFlow(QListView::LeftToRight);
	list.setResizeMode(QListView::Adjust);
	list.setViewMode(QListView::ListMode);
	list.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
	list.setSpacing(3);
	list.setUniformItemSizes(true);
	list.resize(900, 88);
	list.show();
}

// A row of text of a page's size.
class TextRowDelegate : public QStyledItemDelegate
{
public:
	using QStyledItemDelegate::QStyledItemDelegate;
	QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override
	{
		return QSize(128, 72);
	}
};

// (3) Nanoseconds for filling a shown list and painting it once.
void BenchPageList()
{
	QTemporaryDir folder;
	std::vector<double> pages, plain;
	QStringList numbers;
	for (int i = 0; i < bigDocumentPages; ++i)
		numbers << QString::number(i + 1);
	for (int round = 0; round < listRounds; ++round) {
		PageListView pageList(nullptr);
		pageList.setItemDelegate(new PreviewItemDelegate(&pageList));
		LayOutAsPageList(pageList);
		QListView textList;
		QStringListModel texts;
		textList.setModel(&texts);
		textList.setItemDelegate(new TextRowDelegate(&textList));
		LayOutAsPageList(textList);
		if (!QTest::qWaitForWindowExposed(&pageList) ||
		    !QTest::qWaitForWindowExposed(&textList))
			return;
		DrainEvents();

		auto fillPages = [&] {
			QElapsedTimer timer;
			timer.start();
			pageList.Pages()->SetPages(bigDocumentPages, folder.path(), "bench-doc");
			pageList.setCurrentRow(0);
			pageList.viewport()->repaint();
			return double(timer.nsecsElapsed());
		};
		auto fillTexts = [&] {
			QElapsedTimer timer;
			timer.start();
			texts.setStringList(numbers);
			textList.setCurrentIndex(texts.index(0));
			textList.viewport()->repaint();
			return double(timer.nsecsElapsed());
		};
		// Whichever list goes first after the windows are shown pays for what the first
		// fill of a round costs either kind: each kind goes first in every other round.
		TimeInTurns(round, fillPages, fillTexts, pages, plain);
	}
	std::printf("page list of %d pages, filled and painted: %.2f ms, plain list of text "
		    "rows %.2f ms\n",
		    bigDocumentPages, Median(pages) / 1e6, Median(plain) / 1e6);
	std::printf("ratio page list of %d pages on the GUI thread (page list / plain list): "
		    "%.3f (goal <= 1.5)\n",
		    bigDocumentPages, Median(pages) / Median(plain));
}

double Mean(const std::vector<double> &values)
{
	double sum = 0;
	for (double value : values)
		sum += value;
	return values.empty() ? 0 : sum / double(values.size());
}

long long RenderCount(obs_source_t *text)
{
	return ProcInt(text, "get_render_count", "count");
}

void WaitForNextFrame()
{
	const uint32_t frame = obs_get_total_frames();
	while (obs_get_total_frames() == frame)
		std::this_thread::sleep_for(std::chrono::microseconds(200));
}

// Nanoseconds from the change, made phase into a frame interval, to the end of the first
// frame in which the source drew the new text.
double TimeToFrame(obs_source_t *text, std::chrono::microseconds phase,
		   const std::function<void()> &change)
{
	WaitForNextFrame();
	std::this_thread::sleep_for(phase);
	const long long drawn = RenderCount(text);
	QElapsedTimer timer;
	timer.start();
	change();
	while (RenderCount(text) == drawn) {
		if (timer.elapsed() > 2000)
			return -1;
		std::this_thread::sleep_for(std::chrono::microseconds(200));
	}
	WaitForNextFrame();
	return double(timer.nsecsElapsed());
}

// The engine's profiles stop at 30 frames a second; the video is reset past them.
bool SetFrameRate(uint32_t fps)
{
	obs_video_info video = {};
	if (!obs_get_video_info(&video))
		return false;
	video.fps_num = fps;
	video.fps_den = 1;
	if (obs_reset_video(&video) != OBS_VIDEO_SUCCESS) {
		std::fprintf(stderr, "bench_panels: the video did not run at %u fps\n", fps);
		return false;
	}
	return true;
}

// (2) The panel's own work per keystroke, against a plain edit of the same size in the same
//     theme whose change sets the text on the source: the keystroke's whole work on the GUI
//     thread, and the change handled alone. Which side goes first takes turns.
bool BenchTextKeystroke(LiveCoreEngine *engine)
{
	OBSSourceAutoRelease sceneSource = obs_get_output_source(ChannelScene);
	OBSSourceAutoRelease text = engine->AddSource(obs_scene_from_source(sceneSource),
						      "text_gdiplus", "Bench text", nullptr, true);
	if (!text)
		return false;
	QWidget window;
	auto *panel = new TextProperties(&window, OBSSource(text.Get()));
	window.resize(900, 140);
	panel->resize(900, 140);
	window.show();
	// The least a text panel does: its edit's text set on the source at each change.
	QWidget plainWindow;
	auto *plain = new QPlainTextEdit(&plainWindow);
	plain->setFixedHeight(88);
	plain->resize(900, 88);
	plainWindow.resize(900, 140);
	QObject::connect(plain, &QPlainTextEdit::textChanged, &plainWindow, [&]() {
		OBSDataAutoRelease settings = obs_data_create();
		obs_data_set_string(settings, "text", plain->toPlainText().toUtf8().constData());
		obs_source_update(text, settings);
	});
	plainWindow.show();
	if (!QTest::qWaitForWindowExposed(&window) || !QTest::qWaitForWindowExposed(&plainWindow))
		return false;
	DrainEvents();
	auto *edit = panel->findChild<QPlainTextEdit *>("textPlain");
	edit->setFocus();
	plain->setFocus();
	// A notice of a few lines, as a scrolling text holds, that the keystrokes add to.
	QString notice;
	for (int i = 0; i < 6; ++i)
		notice += QStringLiteral("Class starts at 19:30; bring the worksheet of week %1 "
					 "and your questions. ")
			      .arg(i + 1);
	auto clearBoth = [&] {
		const QSignalBlocker holdPanel(edit);
		const QSignalBlocker holdPlain(plain);
		edit->setPlainText(notice);
		plain->setPlainText(notice);
		edit->moveCursor(QTextCursor::End);
		plain->moveCursor(QTextCursor::End);
		DrainEvents();
	};
	// The keystroke's whole work on the GUI thread: the key, the change handled, the edit
	// repainted; CPU time of this thread.
	std::vector<double> panelCpu, plainCpu;
	for (int i = 0; i < wholeKeystrokes; ++i) {
		if (i % 40 == 0)
			clearBoth();
		const char key = char('a' + i % 26);
		auto type = [&](QPlainTextEdit *box) {
			const double start = ThreadSeconds();
			QTest::keyClick(box, key);
			DrainEvents();
			return (ThreadSeconds() - start) * 1e9;
		};
		TimeInTurns(
		    i, [&] { return type(edit); }, [&] { return type(plain); }, panelCpu, plainCpu);
	}

	// The change handled alone: the keystroke reaches both edits with their signals held,
	// then each edit tells of the change as it does (its textChanged), timed on the clock.
	// Over a notice of a few hundred characters, so the handling's own work (reading the
	// text, handing it to the source) outweighs the signal's delivery.
	std::vector<double> handled, plainHandled;
	for (int i = 0; i < handlerKeystrokes; ++i) {
		if (i % 100 == 0)
			clearBoth();
		for (QPlainTextEdit *box : {edit, plain}) {
			const QSignalBlocker hold(box);
			QTest::keyClick(box, char('a' + i % 26));
		}
		DrainEvents();
		auto tell = [](QPlainTextEdit *box) {
			const auto start = std::chrono::steady_clock::now();
			emit box->textChanged();
			return std::chrono::duration<double, std::nano>(
				   std::chrono::steady_clock::now() - start)
			    .count();
		};
		TimeInTurns(
		    i, [&] { return tell(edit); }, [&] { return tell(plain); }, handled, plainHandled);
	}

	// For the record: from a keystroke to the end of the first frame that shows it, most of
	// it the wait for the frame; from an empty text, as a short caption is typed.
	edit->clear();
	DrainEvents();
	const double interval = double(obs_get_frame_interval_ns());
	std::vector<double> typed;
	for (int i = 0; i < frameKeystrokes; ++i) {
		const auto phase = std::chrono::microseconds(
		    int64_t(interval / 1000 * ((i * 17) % frameKeystrokes) / frameKeystrokes));
		const char key = char('a' + i % 26);
		const double latency =
		    TimeToFrame(text, phase, [&]() { QTest::keyClick(edit, key); });
		if (latency < 0)
			return false;
		typed.push_back(latency);
	}

	std::printf("keystroke in the text panel against a plain edit, medians: the whole "
		    "keystroke on the GUI thread %.1f us against %.1f us; the change handled "
		    "%.2f us against %.2f us; for the record, to the frame that shows it at "
		    "%.0f fps %.2f ms (mean)\n",
		    Median(panelCpu) / 1e3, Median(plainCpu) / 1e3, Median(handled) / 1e3,
		    Median(plainHandled) / 1e3, 1e9 / interval, Mean(typed) / 1e6);
	// A panel that handles each key twice (the repaint still once) reads about 1.35.
	std::printf("ratio text panel keystroke, its whole work on the GUI thread (panel / plain "
		    "edit): %.3f (goal <= 1.25)\n",
		    Median(PairRatios(panelCpu, plainCpu)));
	// The second run of a handler finds its code and data in the caches: a panel handling
	// each change twice reads about 1.55, so the goal sits below it.
	std::printf("ratio text panel keystroke, its edit's change handled (panel / plain edit): "
		    "%.3f (goal <= 1.4)\n",
		    Median(PairRatios(handled, plainHandled)));
	return true;
}

} // namespace

int main(int argc, char **argv)
{
	BenchApplication app(argc, argv, "bench_panels");
	if (!app.Started())
		return 1;

	BenchThumbnails();
	BenchPageList();

	auto runtime = StartBenchRuntime("bench_panels");
	if (!runtime || !StartBenchEngine("bench_panels", "RevaVeruvoviz.ini", "bench-panels"))
		return 1;
	LiveCoreEngine *engine = LiveCoreEngine::GetEngine();
	const bool measured = SetFrameRate(60) && BenchTextKeystroke(engine);
	engine->CloseEngine();
	DrainEvents();
	runtime.reset();
	if (!measured) {
		std::fprintf(stderr, "bench_panels: the text source did not draw\n");
		return 1;
	}
	return 0;
}
