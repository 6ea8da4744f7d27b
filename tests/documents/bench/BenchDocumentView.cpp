#include "BenchDocumentView.h"

#include "ChildTiming.h"
#include "EventLoopWait.h"

#include "DocumentPageFiles.h"
#include "DocumentPageList.h"
#include "PageThumbnailDelegate.h"
#include "PictureLoader.h"
#include "DocumentViewWidget.h"
#include "LocalService.h"
#include "OBSApp.h"
#include "RoomManager.h"
#include "ScopedXdgRoots.h"
#include "WebEngineSetup.h"
#include "WebTrustHome.h"
#include "WebViewWidget.h"

#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QListWidget>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QQuickWindow>
#include <QStyledItemDelegate>
#include <QTest>

#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <functional>
#include <vector>

const char *const kDocumentViewArgument = "--document-view";

namespace
{

const int kPages = 50;
const int kThumbnailRuns = 101;
const int kPageChanges = 300;
const QString kFileId = QStringLiteral("bench-thumbnails");

// Thumbnails as the service draws them (192 x 108 JPEG), where the page list looks for them.
QStringList WriteThumbnails()
{
	const QStringList paths = DocumentPageList::ThumbnailPaths(kFileId, kPages);
	QDir().mkpath(QFileInfo(paths.first()).absolutePath());
	for (int page = 0; page < kPages; page++) {
		QImage image(192, 108, QImage::Format_RGB32);
		image.fill(QColor(31, 36, 48));
		QPainter painter(&image);
		painter.fillRect(0, 99, 192 * (page + 1) / kPages, 9, QColor(59, 130, 196));
		painter.setPen(Qt::white);
		painter.drawText(image.rect(), Qt::AlignCenter, QString("Page %1 of 50").arg(page + 1));
		painter.end();
		image.save(paths[page], "JPEG", 80);
	}
	return paths;
}

// Milliseconds to build the strip of 50 thumbnails and show it with its pictures: the
// rows in view are painted, which reads their pictures (a larger picture off the window's
// thread, the rows painted again once it is in).
double BuildThumbnails(DocumentPageList &list, const QStringList &paths)
{
	QElapsedTimer clock;
	clock.start();
	list.SetPages(paths);
	if (!HandlePostedEvents() || list.Thumbnails()->PicturesRead() == 0)
		return -1;
	// Pictures read off the window's thread are drawn once they are in.
	if (PictureLoader::Pending() > 0 &&
	    (!WaitInEventLoop([] { return PictureLoader::Pending() == 0; }) ||
	     !HandlePostedEvents()))
		return -1;
	return clock.nsecsElapsed() / 1e6;
}

// A plain delegate that decodes a row's picture as it paints the row.
class DecodingDelegate : public QStyledItemDelegate
{
public:
	using QStyledItemDelegate::QStyledItemDelegate;
	void paint(QPainter *painter, const QStyleOptionViewItem &option,
		   const QModelIndex &index) const override
	{
		const QImage image(index.data(Qt::UserRole).toString());
		if (image.isNull())
			++failed;
		painter->drawImage(option.rect, image);
	}
	mutable int failed = 0;
};

// The same strip as a plain list of the same rows, each row's picture decoded as it is
// painted: only the rows in view decode, as ours; shown once painted. Ours also scales each
// picture smoothly, where the plain list lets the painter pick the nearest pixels, and
// draws a page number and a frame over it: it reads 1.2-1.7 of the plain list from run to
// run, the strip built twice 2.7, so the goal is 1.8.
double DecodeThumbnails(QListWidget &plain, const QStringList &paths)
{
	auto *delegate = static_cast<DecodingDelegate *>(plain.itemDelegate());
	QElapsedTimer clock;
	clock.start();
	plain.clear();
	for (const QString &path : paths) {
		auto *item = new QListWidgetItem(&plain);
		item->setSizeHint(QSize(96, 72));
		item->setData(Qt::UserRole, path);
	}
	if (!HandlePostedEvents())
		return -1;
	const double ms = clock.nsecsElapsed() / 1e6;
	return delegate->failed ? -1 : ms;
}

// Whether the strip shows the first page's picture (the service's dark slide) in its row.
bool ShowsFirstPicture(DocumentPageList &list)
{
	const QImage shot = list.grab().toImage();
	const QRect row = list.visualItemRect(list.item(0));
	const QPoint inside = list.viewport()->mapTo(&list, row.topLeft() + QPoint(10, 10));
	const QColor colour = shot.pixelColor(inside);
	return std::abs(colour.red() - 31) < 24 && std::abs(colour.green() - 36) < 24 &&
	       std::abs(colour.blue() - 48) < 24;
}

bool ThumbnailRatio(double &ratio)
{
	const QStringList paths = WriteThumbnails();
	// As wide as the player's strip in a window of 1120 pixels.
	DocumentPageList list;
	list.resize(1120, 90);
	list.show();
	QListWidget plain;
	plain.setFixedHeight(90);
	plain.setFlow(QListView::LeftToRight);
	plain.setResizeMode(QListView::Adjust);
	plain.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
	plain.setSpacing(3);
	plain.setItemDelegate(new DecodingDelegate(&plain));
	plain.resize(1120, 90);
	// Apart from the strip on the screen.
	plain.move(0, 200);
	plain.show();
	if (!QTest::qWaitForWindowExposed(&list) || !QTest::qWaitForWindowExposed(&plain))
		return false;
	std::vector<double> ours, decoding;
	// Each run starts both from nothing: the strip forgets its pictures with its pages,
	// and the other side reads its files again. Which goes first alternates.
	for (int run = 0; run < kThumbnailRuns; run++) {
		for (int side = 0; side < 2; side++) {
			if ((side == 0) == (run % 2 == 0))
				ours.push_back(BuildThumbnails(list, paths));
			else
				decoding.push_back(DecodeThumbnails(plain, paths));
		}
		if (decoding.back() < 0 || ours.back() < 0)
			return false;
	}
	if (!ShowsFirstPicture(list)) {
		std::fprintf(stderr, "the strip did not show its pictures\n");
		return false;
	}
	std::printf("strip of 50 thumbnails built and shown with the pictures in view: median "
		    "%.3f ms; a plain list of the 50 decoding the rows it paints: median %.3f ms\n",
		    Median(ours), Median(decoding));
	// Each run's two sides ran one after the other, on the same machine.
	std::vector<double> ratios;
	for (size_t run = 0; run < ours.size(); run++)
		ratios.push_back(ours[run] / decoding[run]);
	ratio = Median(ratios);
	return true;
}

// One page change: a thumbnail in view is chosen (the second and the third in turn), the
// player page turns and answers.
bool PageChange(DocumentViewWidget &view, QListWidget *pages, const int &answers, double &ms)
{
	const int expected = answers + 1;
	const int row = pages->currentRow() == 1 ? 2 : 1;
	QElapsedTimer clock;
	clock.start();
	pages->setCurrentRow(row);
	if (!WaitInEventLoop([&] { return answers >= expected; }))
		return false;
	ms = clock.nsecsElapsed() / 1e6;
	return true;
}

// One message through a bare bridge: the text sent, its answer counted in echoes.
bool BridgeRoundTrip(WebViewWidget &bridge, const QString &text, const int &echoes, double &ms)
{
	const int expected = echoes + 1;
	QElapsedTimer clock;
	clock.start();
	bridge.SendWebMessage(text);
	if (!WaitInEventLoop([&] { return echoes >= expected; }))
		return false;
	ms = clock.nsecsElapsed() / 1e6;
	return true;
}

const QString kBridgeText = QStringLiteral("{\"slideEvent\":\"changeSlide\",\"index\":3,\"toSend\":true}");

// The same page change without the view: the player page in a bare web view is sent the
// message that a click sends (the second and the third page in turn) and answers.
bool BarePageChange(WebViewWidget &bare, int &row, const int &turns, double &ms)
{
	row = row == 1 ? 2 : 1;
	const QString text =
		QString::fromStdString(RoomClient::Instance()->MakeChangeSlideMessage(row));
	return BridgeRoundTrip(bare, text, turns, ms);
}

bool LoadPage(WebViewWidget &widget, const std::string &url)
{
	bool loaded = false;
	QMetaObject::Connection done = QObject::connect(&widget, &WebViewWidget::LoadCompleteSignal,
							&widget, [&loaded] { loaded = true; });
	widget.LoadUrl(url);
	const bool ok = WaitInEventLoop([&] { return loaded; }, 20000);
	QObject::disconnect(done);
	return ok;
}

bool PageChangeRatio(const LocalService &service, double &ratio)
{
	DocumentViewWidget view;
	view.resize(960, 640);
	view.show();
	// The page's own test log stays off, as it is for the bridge page.
	const std::string player = RoomClient::Instance()->GetPptPlayerUrl() + "&record=0";
	// The bare web views in panels as large as the player's: the same player page, and
	// the bridge page that only echoes.
	WebViewWidget bare, bridge;
	for (WebViewWidget *panel : {&bare, &bridge}) {
		panel->resize(960, 520);
		panel->InitWebChannel();
		panel->show();
	}
	if (!LoadPage(*view.WebView(), player) || !LoadPage(bare, player) ||
	    !LoadPage(bridge, "https://127.0.0.1:" + std::to_string(service.ApiPort()) +
				  "/standin/pages/bridge?echo=onMsg&record=0"))
		return false;

	int answers = 0, turns = 0, echoes = 0, bareRow = 0;
	auto countTurns = [](int &count) {
		return [&count](const QString &text) {
			if (text.contains(QStringLiteral("slideChange")))
				++count;
		};
	};
	QObject::connect(view.WebView(), &WebViewWidget::WebMsgSignal, &view, countTurns(answers));
	QObject::connect(&bare, &WebViewWidget::WebMsgSignal, &bare, countTurns(turns));
	QObject::connect(&bridge, &WebViewWidget::WebMsgSignal, &bridge,
			 [&echoes](const QString &) { ++echoes; });
	// The thumbnails show, as they do when the host clicks one.
	if (auto *toggle = view.findChild<QPushButton *>(QStringLiteral("hideListBtn")))
		toggle->click();
	// Both pages hold their bridge once they answer.
	auto *pages = view.findChild<QListWidget *>(QStringLiteral("previewDocList"));
	double ms = 0;
	for (int i = 0; i < 100 && answers == 0; i++)
		PageChange(view, pages, answers, ms);
	for (int i = 0; i < 100 && turns == 0; i++)
		BarePageChange(bare, bareRow, turns, ms);
	for (int i = 0; i < 100 && echoes == 0; i++)
		BridgeRoundTrip(bridge, kBridgeText, echoes, ms);
	if (answers == 0 || turns == 0 || echoes == 0)
		return false;

	std::vector<double> ours, bareTurns, echoTrips;
	for (int done = 0; done < kPageChanges; done += 25) {
		for (int i = 0; i < 25; i++) {
			if (!PageChange(view, pages, answers, ms))
				return false;
			ours.push_back(ms);
		}
		for (int i = 0; i < 25; i++) {
			if (!BarePageChange(bare, bareRow, turns, ms))
				return false;
			bareTurns.push_back(ms);
		}
		for (int i = 0; i < 25; i++) {
			if (!BridgeRoundTrip(bridge, kBridgeText, echoes, ms))
				return false;
			echoTrips.push_back(ms);
		}
	}
	std::printf("page change to the player's answer: median %.3f ms; the same message to the "
		    "same page in a bare web view: median %.3f ms; for the record, an echo through "
		    "the bridge page: median %.3f ms\n",
		    Median(ours), Median(bareTurns), Median(echoTrips));
	ratio = Median(ours) / Median(bareTurns);
	return true;
}

} // namespace

int RunDocumentViewBenchmarks(const char *program)
{
	QProcess child;
	child.setProcessChannelMode(QProcess::ForwardedChannels);
	child.start(QString::fromLocal8Bit(program), {QString::fromLatin1(kDocumentViewArgument)});
	if (!child.waitForFinished(600000)) {
		std::fprintf(stderr, "the document view benchmarks did not end\n");
		child.kill();
		child.waitForFinished();
		return 1;
	}
	return child.exitCode();
}

int DocumentViewBenchmarksMain(int argc, char *argv[])
{
	qputenv("KORVO_WEB_CHANNEL_SCRIPT", KORVO_WEB_CHANNEL_SCRIPT_PATH);
	OwnLocalService own(QStringLiteral(KORVO_SOURCE_PATH));
	if (!own.IsRunning()) {
		std::fprintf(stderr, "the local service did not start\n");
		return 1;
	}
	ScopedXdgRoots roots;
	LocalService service;
	WebTrustHome home(own.StateDir());
	PrepareWebEngineProcess();
	// The program's own graphics back end when nothing else is configured.
	QQuickWindow::setSceneGraphBackend(QSGRendererInterface::Software);
	OBSApp app(argc, argv, nullptr);
	app.AppInit();
	double thumbnails = 0, pageChange = 0;
	const bool measured = ThumbnailRatio(thumbnails) && PageChangeRatio(service, pageChange);
	RoomManager::DestroyInstance();
	if (!measured) {
		std::fprintf(stderr, "a document view run failed\n");
		return 1;
	}
	std::printf("ratio 50 page thumbnails to a plain list decoding the rows it paints (median "
		    "of %d runs' ratios): %.3f (goal <= 1.8)\n",
		    kThumbnailRuns, thumbnails);
	std::printf("ratio page change to the same change through a bare bridge: %.3f (goal <= 2)\n",
		    pageChange);
	return 0;
}
