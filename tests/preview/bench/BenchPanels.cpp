// Three goals of the source property panels, each against its baseline in the same run:
// (1) painting 50 page thumbnail rows (decoded once and cached) against 50 rows of the same
//     size that draw a bare pixmap held in memory, both painted the way a list paints them;
// (2) from a keystroke in the text panel to the end of the first frame that shows the new
//     text, against the same change of "text" set directly on the source, in time, with the
//     video at 60 frames a second. The tries start at phases spread over the frame interval,
//     the same phases on both sides, so time the panel adds shows as the frames it misses
//     rather than vanishing in the wait for the next frame; the means are compared.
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
const int keystrokes = 40;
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
		if (round % 2 == 0) {
			pages.push_back(fillPages());
			plain.push_back(fillTexts());
		} else {
			plain.push_back(fillTexts());
			pages.push_back(fillPages());
		}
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

// (2)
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
	if (!QTest::qWaitForWindowExposed(&window))
		return false;
	DrainEvents();
	auto *edit = panel->findChild<QPlainTextEdit *>("textPlain");
	edit->setFocus();

	const double interval = double(obs_get_frame_interval_ns());
	std::vector<double> typed, direct;
	QString shown;
	for (int i = 0; i < keystrokes; ++i) {
		// Spread over the interval in a fixed order, the same for both sides.
		const auto phase = std::chrono::microseconds(
		    int64_t(interval / 1000 * ((i * 17) % keystrokes) / keystrokes));
		const QChar key = QChar('a' + i % 26);
		const double viaPanel =
		    TimeToFrame(text, phase, [&]() { QTest::keyClick(edit, key.toLatin1()); });
		shown += key;
		const QByteArray next = (shown + "!").toUtf8();
		const double onSource = TimeToFrame(text, phase, [&]() {
			OBSDataAutoRelease settings = obs_data_create();
			obs_data_set_string(settings, "text", next.constData());
			obs_source_update(text, settings);
		});
		if (viaPanel < 0 || onSource < 0)
			return false;
		typed.push_back(viaPanel);
		direct.push_back(onSource);
	}
	std::printf("keystroke to the frame that shows it at %.0f fps, mean: through the panel "
		    "%.2f ms, set on the source %.2f ms\n",
		    1e9 / interval, Mean(typed) / 1e6, Mean(direct) / 1e6);
	std::printf("ratio text panel keystroke to rendered frame (panel / direct): %.3f "
		    "(goal <= 1.5)\n",
		    Mean(typed) / Mean(direct));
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
