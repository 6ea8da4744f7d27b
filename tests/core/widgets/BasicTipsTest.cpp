#include "BasicTips.h"
#include "ShownText.h"
#include "ToolTipWidget.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGuiApplication>
#include <QElapsedTimer>
#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace
{

QWidget *Panel(BasicTips *tip)
{
	return tip->findChildren<QWidget *>(QRegularExpression("^tipWidget")).value(0);
}

// Takes what the desktop would open while it lives.
class FolderOpener : public QObject
{
	Q_OBJECT

public:
	FolderOpener() { QDesktopServices::setUrlHandler("file", this, "Open"); }
	~FolderOpener() override { QDesktopServices::unsetUrlHandler("file"); }
	QList<QUrl> opened;

public slots:
	void Open(const QUrl &url) { opened << url; }
};

// A window the tips lie over.
struct Host {
	Host()
	{
		window.setGeometry(200, 100, 800, 600);
		window.show();
	}
	QWidget window;
};

} // namespace

TEST(BasicTips, Parts)
{
	Host host;
	for (int level : {0, 1, 2, 3, 4}) {
		QPointer<BasicTips> tip = BasicTips::ShowTipsEx(&host.window, "Saved", level, 0, 0,
								false, level == 2, false);
		ASSERT_TRUE(Panel(tip));
		EXPECT_EQ(Panel(tip)->objectName(), QString("tipWidget%1").arg(level));
		auto *icon = tip->findChild<QLabel *>("tipsIcon");
		EXPECT_EQ(icon->isHidden(), level == 0) << level;
		EXPECT_EQ(icon->property("level").toInt(), level);
		EXPECT_EQ(tip->findChild<QLabel *>("tipsLabel")->text(), "Saved");
		EXPECT_EQ(tip->findChild<QPushButton *>("closeButton")->isHidden(), level != 2);
		EXPECT_TRUE(tip->windowFlags().testFlag(Qt::FramelessWindowHint));
		EXPECT_TRUE(tip->testAttribute(Qt::WA_DeleteOnClose));
		EXPECT_GE(tip->height(), 32);
		tip->close();
		QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
		EXPECT_TRUE(tip.isNull());
	}
	BasicTips *plain = BasicTips::ShowDefaultTips(&host.window, "Hello");
	EXPECT_EQ(Panel(plain)->objectName(), "tipWidget1");
	BasicTips *warning = BasicTips::ShowTips(&host.window, "Careful", 3);
	EXPECT_EQ(Panel(warning)->objectName(), "tipWidget3");
}

// Toasts carry nicknames ("%1 declined the invitation.") and the service's words: what
// looks like markup shows as typed, and a path tip's tool tip holds the path as it is.
TEST(BasicTips, TextsFromTheRoomShowAsTyped)
{
	Host host;
	for (const QString &name : MarkupNames()) {
		const QString text = QString("%1 declined the invitation.").arg(name);
		BasicTips *tip = BasicTips::ShowTips(&host.window, text, 1);
		EXPECT_EQ(ShownText(tip->findChild<QLabel *>("tipsLabel")), text);
		const QString path = "/tmp/" + name;
		BasicTips *pathTip =
		    BasicTips::ShowPathTip(&host.window, "Saved to %1", path, 2, 0, false);
		auto *label = pathTip->findChild<QLabel *>("tipsLabel");
		// Less the places where the path may break a line.
		EXPECT_EQ(ShownText(label).remove(QChar(0x200b)), "Saved to " + path);
		EXPECT_EQ(ShownText(label->toolTip()), path);
		tip->close();
		pathTip->close();
	}
}

TEST(BasicTips, PlacementFollowsTheParent)
{
	Host host;
	BasicTips *tip =
	    BasicTips::ShowTipsEx(&host.window, "Placed", 1, 0, 0, false, false, false);
	int w = tip->width();
	int h = tip->height();
	struct Case {
		int position;
		QPoint expected;
	} cases[] = {
	    {0, QPoint(200 + (800 - w) / 2, 110)},
	    {1, QPoint(200 + (800 - w) / 2, 100 + 600 - h - 70)},
	    {2, QPoint(200 + (800 - w) / 2, 100 + (600 - h) / 2)},
	};
	for (const Case &c : cases) {
		tip->UpdatePosition(c.position);
		EXPECT_EQ(tip->pos(), c.expected) << c.position;
	}
	// Another position leaves the tip where it is.
	tip->move(5, 5);
	tip->UpdatePosition(7);
	EXPECT_EQ(tip->pos(), QPoint(5, 5));

	tip->UpdatePosition(0);
	host.window.move(300, 150);
	QPoint origin = host.window.mapToGlobal(QPoint(0, 0));
	EXPECT_EQ(tip->pos(), origin + QPoint((800 - w) / 2, 10));
	host.window.resize(1000, 600);
	EXPECT_EQ(tip->pos(), origin + QPoint((1000 - w) / 2, 10));
}

TEST(BasicTips, FollowsTheTopLevelWindowWhenAsked)
{
	Host host;
	auto *inner = new QWidget(&host.window);
	inner->setGeometry(100, 100, 400, 300);
	inner->show();
	BasicTips *following = BasicTips::ShowTipsEx(inner, "Follows", 1, 0, 0, false, false, true);
	BasicTips *staying = BasicTips::ShowTipsEx(inner, "Stays", 1, 0, 0, false, false, false);
	QPoint stayed = staying->pos();
	host.window.move(260, 130);
	EXPECT_EQ(following->pos(), inner->mapToGlobal(QPoint((400 - following->width()) / 2, 10)));
	EXPECT_EQ(staying->pos(), stayed);
}

// A tip naming a file keeps inside its window however long the path: the whole path shows,
// wrapped between its folders where it is too long for one line, and its whole is on hover
// and in the clipboard. Its button opens the file's folder.
TEST(BasicTips, PathTipShowsTheWholePathInsideTheWindowAndOpensTheFolder)
{
	Host host;
	auto *pages = new QWidget(&host.window);
	pages->setGeometry(40, 60, 700, 500);
	pages->show();
	const QString shortPath = "/home/ann/Videos/2026-12-13 16-20-00.mp4";
	const QString longPath = "/home/ann/" + QString("very-long-folder-name/").repeated(12) +
				 "2026-12-13 16-20-00.mp4";
	const QRect window = host.window.frameGeometry();
	FolderOpener opener;
	for (const QString &path : {shortPath, longPath}) {
		SCOPED_TRACE(path.toStdString());
		QPointer<BasicTips> tip = BasicTips::ShowPathTip(
		    pages, "The recording was saved to %1", path, 2, 0, true);
		auto *label = tip->findChild<QLabel *>("tipsLabel");
		auto shownWhole = [&] {
			EXPECT_EQ(label->text().remove(QChar(0x200b)),
				  "The recording was saved to " + path);
			EXPECT_TRUE(window.contains(tip->geometry()));
			EXPECT_LE(tip->width(), pages->width());
			// The label gets the room its lines need.
			const int needed = label->wordWrap() ? label->heightForWidth(label->width())
							     : label->fontMetrics().height();
			EXPECT_GE(label->height(), needed);
			EXPECT_GE(label->width(), label->minimumSizeHint().width());
			return needed / label->fontMetrics().height();
		};
		const int lines = shownWhole();
		EXPECT_EQ(lines > 1, path == longPath) << lines;
		EXPECT_EQ(label->toolTip(), path);
		ASSERT_EQ(label->actions().size(), 1);
		label->actions().first()->trigger();
		EXPECT_EQ(QGuiApplication::clipboard()->text(), path);

		// A narrower window: the tip narrows with it and takes more lines.
		pages->resize(420, 500);
		EXPECT_LE(tip->width(), 420);
		EXPECT_GT(shownWhole(), 1);
		pages->resize(700, 500);
		QApplication::processEvents();
		EXPECT_EQ(shownWhole(), lines);

		auto *open = tip->findChild<QPushButton *>("openFolderButton");
		ASSERT_TRUE(open);
		EXPECT_TRUE(open->isVisible());
		open->click();
		EXPECT_EQ(opener.opened.value(0), QUrl::fromLocalFile(QFileInfo(path).path()));
		opener.opened.clear();
		tip->close();
	}
	// A tip that names something else offers no folder.
	QPointer<BasicTips> plain = BasicTips::ShowPathTip(pages, "Could not open %1",
							   "https://example.com/help", 3, 0, false);
	EXPECT_FALSE(plain->findChild<QPushButton *>("openFolderButton"));
	plain->close();
}

TEST(BasicTips, FadeKeyValuesAndCloseTime)
{
	Host host;
	QElapsedTimer clock;
	clock.start();
	QPointer<BasicTips> tip = BasicTips::ShowTips(&host.window, "Fading", 1);
	std::vector<std::pair<qint64, double>> samples;
	qint64 closedAt = -1;
	while (clock.elapsed() < 4000) {
		QApplication::processEvents(QEventLoop::AllEvents, 5);
		QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
		if (!tip || !tip->isVisible()) {
			closedAt = clock.elapsed();
			break;
		}
		samples.emplace_back(clock.elapsed(), tip->windowOpacity());
	}
	// A second's delay and a second's fade: opaque to 1.5 s, half at 1.8 s, gone at 2 s.
	ASSERT_GT(closedAt, 0);
	EXPECT_GE(closedAt, 1950);
	EXPECT_LT(closedAt, 2600);
	// A busy machine can only make the samples late, never early.
	qint64 firstFaded = -1;
	bool halfSeen = false;
	for (const auto &sample : samples) {
		if (sample.second < 1.0 && firstFaded < 0)
			firstFaded = sample.first;
		if (sample.second > 0.3 && sample.second < 0.7)
			halfSeen = true;
	}
	EXPECT_GE(firstFaded, 1450);
	EXPECT_LT(firstFaded, 1800);
	EXPECT_TRUE(halfSeen);
}

TEST(BasicTips, WithoutDurationItStays)
{
	Host host;
	QPointer<BasicTips> tip =
	    BasicTips::ShowTipsEx(&host.window, "Stays", 2, 0, 0, false, true, false);
	EXPECT_EQ(tip->findChild<QTimer *>(), nullptr);
	// A tip of a second's duration shown after it has faded and closed by the time it is
	// gone: a duration taken by mistake would have closed this one no later.
	QPointer<BasicTips> marker = BasicTips::ShowTips(&host.window, "Goes", 1);
	ASSERT_TRUE(QTest::qWaitFor([&] { return marker.isNull(); }, 10000));
	ASSERT_TRUE(tip);
	EXPECT_TRUE(tip->isVisible());
	EXPECT_DOUBLE_EQ(tip->windowOpacity(), 1.0);
	QTest::mouseClick(tip->findChild<QPushButton *>("closeButton"), Qt::LeftButton);
	QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
	EXPECT_TRUE(tip.isNull());
}

TEST(BasicTips, ClosedOrOrphanedWhileFadingStopsCleanly)
{
	{
		Host host;
		QPointer<BasicTips> tip = BasicTips::ShowTips(&host.window, "Closed early", 1);
		tip->StartFadeOut();
		ASSERT_TRUE(QTest::qWaitFor([&] { return tip->windowOpacity() < 1.0; }, 5000));
		tip->close();
		QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
		EXPECT_TRUE(tip.isNull());
	}
	// The parent goes while the tip waits and while it fades: nothing runs afterwards, up
	// to the moment a tip shown the same way beside it has closed.
	for (bool fading : {false, true}) {
		Host beside;
		auto *parent = new QWidget;
		parent->show();
		QPointer<BasicTips> tip = BasicTips::ShowTips(parent, "Orphaned", 1);
		QPointer<BasicTips> marker = BasicTips::ShowTips(&beside.window, "Marker", 1);
		ASSERT_TRUE(QTest::qWaitForWindowExposed(tip));
		if (fading) {
			tip->StartFadeOut();
			marker->StartFadeOut();
			ASSERT_TRUE(
			    QTest::qWaitFor([&] { return tip->windowOpacity() < 1.0; }, 5000));
		}
		delete parent;
		EXPECT_TRUE(tip.isNull());
		ASSERT_TRUE(QTest::qWaitFor([&] { return marker.isNull(); }, 10000));
	}
}

TEST(BasicTips, RestoringOpacityCancelsTheClose)
{
	Host host;
	QPointer<BasicTips> tip =
	    BasicTips::ShowTipsEx(&host.window, "Held", 1, 0, 1, true, false, false);
	// Fading from the start (opaque for its first half), it would close at 1 s; restored
	// once it fades, it does not. (The one-second delay still starts a new fade then,
	// which is opaque for its first half.)
	QElapsedTimer sinceFade;
	sinceFade.start();
	tip->StartFadeOut();
	ASSERT_TRUE(QTest::qWaitFor([&] { return !tip || tip->windowOpacity() < 1.0; }, 5000));
	ASSERT_TRUE(tip) << "closed before it was seen fading";
	tip->RestoreOpacity();
	EXPECT_DOUBLE_EQ(tip->windowOpacity(), 1.0);
	QElapsedTimer sinceRestore;
	sinceRestore.start();
	// Past the moment the first fade would have closed it.
	QTest::qWaitFor([&] { return !tip || sinceFade.elapsed() > 1300; }, 5000);
	// The new fade keeps it opaque for 1.5 s after the restore and closes it at 2 s; a
	// stalled test may only look later.
	if (sinceRestore.elapsed() < 1900) {
		ASSERT_TRUE(tip) << "closed " << sinceFade.elapsed() << " ms after the fade began";
		EXPECT_TRUE(tip->isVisible());
	}
	if (sinceRestore.elapsed() < 1400)
		EXPECT_DOUBLE_EQ(tip->windowOpacity(), 1.0);
	if (tip)
		tip->close();
}

TEST(ToolTipWidget, ArrowKindsAndSize)
{
	QWidget owner;
	struct Case {
		int kind;
		QVariant style;
	} cases[] = {{0, "topleft"}, {1, "topright"}, {2, QVariant()}};
	for (const Case &c : cases) {
		auto *tip = new ToolTipWidget(c.kind, &owner);
		auto *panel = tip->findChild<QFrame *>("tipsPanel");
		ASSERT_TRUE(panel);
		EXPECT_EQ(panel->property("style"), c.style) << c.kind;
		tip->SetText("Slide animations play in the class view");
		auto *label = tip->findChild<QLabel *>("tipsLabel");
		EXPECT_EQ(tip->size(), label->size() + QSize(20, 20));
		EXPECT_EQ(panel->size(), tip->size());
		EXPECT_TRUE(tip->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
		delete tip;
	}
}

TEST(ToolTipWidget, AutoHideAndFocus)
{
	QWidget owner;
	owner.setGeometry(100, 100, 400, 300);
	owner.show();
	QPointer<ToolTipWidget> tip = new ToolTipWidget(0, &owner);
	tip->SetText("Hint");
	tip->SetAutoHide(true);
	auto *timer = tip->findChild<QTimer *>();
	ASSERT_TRUE(timer);
	EXPECT_EQ(timer->interval(), 300);
	EXPECT_FALSE(timer->isActive());
	tip->ShowAt(QPoint(150, 160));
	EXPECT_TRUE(tip->isVisible());
	EXPECT_EQ(tip->pos(), QPoint(150, 160));
	tip->StartHideTimer();
	EXPECT_TRUE(timer->isActive());
	// Showing again stops a hide in progress.
	tip->ShowAt(QPoint(150, 160));
	EXPECT_FALSE(timer->isActive());

	// A leave hides at once; the pop-up stays for the next show.
	QEvent leave(QEvent::Leave);
	QApplication::sendEvent(tip, &leave);
	EXPECT_FALSE(tip->isVisible());
	ASSERT_TRUE(tip);

	tip->SetAutoHide(false);
	EXPECT_EQ(tip->findChild<QTimer *>(), nullptr);
	tip->ShowAt(QPoint(150, 160));
	QFocusEvent focusOut(QEvent::FocusOut);
	QApplication::sendEvent(tip, &focusOut);
	QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
	EXPECT_TRUE(tip.isNull());
}

#include "BasicTipsTest.moc"
