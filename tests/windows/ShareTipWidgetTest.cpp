// The share tip against the local service's share pictures, in fresh XDG folders: the QR
// cache, its downloads and their faults, and the link it copies.

#include "EventLoopWait.h"
#include "HttpTask.h"
#include "LargePicture.h"
#include "LocalService.h"
#include "LogCapture.h"
#include "OBSApp.h"
#include "PictureLoader.h"
#include "ScopedXdgRoots.h"
#include "ShareTipWidget.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

#include <enginekit/EnginePaths.h>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <iterator>
#include <memory>

namespace
{

int LinesWith(const LogCapture &log, const std::string &text)
{
	int count = 0;
	for (const std::string &line : log.Lines())
		count += line.find(text) != std::string::npos ? 1 : 0;
	return count;
}

std::string AllLines(const LogCapture &log)
{
	std::string all;
	for (const std::string &line : log.Lines())
		all += line + "\n";
	return all;
}

class ShareTipWidgetTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		ASSERT_TRUE(service.IsAvailable()) << service.Problem().toStdString();
		service.Reset();
		HttpTask::SetCaBundlePath(service.CaPath());
		roots = std::make_unique<ScopedXdgRoots>();
		char dir[512];
		ASSERT_GT(GetConfigPath(dir, sizeof(dir), "korvolive-studio/share_qrcode"), 0);
		cacheDir = QString::fromUtf8(dir);
		tip = std::make_unique<ShareTipWidget>(nullptr);
	}
	void TearDown() override
	{
		tip.reset();
		roots.reset();
	}
	QString QrUrl(const char *name) const
	{
		return QString::fromStdString(service.ApiUrl("/standin/share/qrcode/")) + name;
	}
	QLabel *QrLabel() const { return tip->findChild<QLabel *>("qrcodeLabel"); }
	bool ShowsPicture() const { return !QrLabel()->pixmap(Qt::ReturnByValue).isNull(); }
	bool ShowsFailure() const
	{
		return QrLabel()->text() == QTStr("ShareTipWidget.QrCodeFailed");
	}
	int QrRequests(const char *name) const
	{
		return service.Requests(QString("/standin/share/qrcode/") + name).size();
	}
	// Where the picture of that address is cached.
	QString CacheFile(const QString &url) const
	{
		return cacheDir + "/" +
		       QString::fromStdString(ShareTipWidget::QrCodeFileName(url.toStdString()));
	}
	QStringList CacheFiles() const
	{
		return QDir(cacheDir).entryList(QDir::Files | QDir::Hidden | QDir::System);
	}
	QImage Picture() const { return QrLabel()->pixmap(Qt::ReturnByValue).toImage(); }

	LocalService service;
	std::unique_ptr<ScopedXdgRoots> roots;
	QString cacheDir;
	std::unique_ptr<ShareTipWidget> tip;
};

} // namespace

TEST_F(ShareTipWidgetTest, DownloadsOnceIntoTheCacheAndThenShowsTheCachedPicture)
{
	tip->SetQrCodeUrl(QrUrl("c100001.png"));
	ASSERT_TRUE(QTest::qWaitFor([&] { return ShowsPicture(); }, 10000));
	EXPECT_EQ(QrRequests("c100001.png"), 1);
	const QString cached = CacheFile(QrUrl("c100001.png"));
	EXPECT_TRUE(QFile::exists(cached));
	EXPECT_EQ(CacheFiles(), QStringList{QFileInfo(cached).fileName()});
	struct stat status = {};
	ASSERT_EQ(stat(cached.toUtf8().constData(), &status), 0);
	EXPECT_EQ(status.st_mode & 0777, 0600u);

	// The next pop-up finds the picture in the cache: shown as soon as it is read, no
	// request.
	tip = std::make_unique<ShareTipWidget>(nullptr);
	tip->SetQrCodeUrl(QrUrl("c100001.png"));
	EXPECT_TRUE(QTest::qWaitFor([&] { return ShowsPicture(); }, 5000));
	EXPECT_FALSE(tip->HasDownloadThread());
	// A request would go from a thread of its own after no event of ours: only a window of
	// time shows that none went.
	QTest::qWait(100);
	EXPECT_EQ(QrRequests("c100001.png"), 1);
}

// A QR picture of 16000 x 12000 pixels in the cache is refused by its header's size, at
// every start: the window never stalls on it, the memory stays bounded, and the tip says
// the picture could not be shown.
TEST_F(ShareTipWidgetTest, APictureLargerThanTheLargestPictureIsNotDecoded)
{
	ASSERT_TRUE(QDir().mkpath(cacheDir));
	ASSERT_TRUE(WriteLargePicture(CacheFile(QrUrl("c-huge.png")), 16000, 12000));
	const long long peakBefore = PeakResidentBytes();
	int steps = 0;
	const HoldUp stall = LongestHoldUpWhile(
	    [&] {
		    if (steps++ == 0)
			    tip->SetQrCodeUrl(QrUrl("c-huge.png"));
		    return steps < 5 || PictureLoader::Pending() > 0;
	    },
	    20);
	EXPECT_TRUE(stall.Small()) << stall.Text();
	EXPECT_LT(PeakResidentBytes() - peakBefore, 256ll << 20);
	EXPECT_TRUE(ShowsFailure());
	EXPECT_FALSE(ShowsPicture());
	EXPECT_EQ(QrRequests("c-huge.png"), 0);
}

// The link changed: the pop-up shows the new address's picture, fetched; the same address
// again changes nothing.
TEST_F(ShareTipWidgetTest, ANewAddressIsFetchedAndTheSameOneAgainChangesNothing)
{
	tip->SetQrCodeUrl(QrUrl("first.png"));
	ASSERT_TRUE(QTest::qWaitFor([&] { return ShowsPicture(); }, 10000));
	const QImage first = Picture();
	tip->SetQrCodeUrl(QrUrl("first.png"));
	EXPECT_EQ(Picture(), first);

	tip->SetQrCodeUrl(QrUrl("second.png"));
	ASSERT_TRUE(QTest::qWaitFor([&] { return ShowsPicture() && Picture() != first; }, 10000));
	EXPECT_EQ(QrRequests("second.png"), 1);
	EXPECT_EQ(QrRequests("first.png"), 1);
}

// Two addresses that end in the same file name are two pictures: each is fetched and
// cached apart, and each shows its own.
TEST_F(ShareTipWidgetTest, TwoAddressesWithTheSameFileNameAreTwoPictures)
{
	const QString one = QrUrl("c100001.png") + "?v=1", two = QrUrl("c100001.png") + "?v=2";
	tip->SetQrCodeUrl(one);
	ASSERT_TRUE(QTest::qWaitFor([&] { return ShowsPicture(); }, 10000));
	const QImage first = Picture();

	tip = std::make_unique<ShareTipWidget>(nullptr);
	tip->SetQrCodeUrl(two);
	ASSERT_TRUE(QTest::qWaitFor([&] { return ShowsPicture(); }, 10000));
	EXPECT_NE(Picture(), first) << "the other address's picture was shown";
	EXPECT_EQ(QrRequests("c100001.png"), 2);
	EXPECT_EQ(CacheFiles().size(), 2);

	// Each comes from the cache afterwards.
	tip = std::make_unique<ShareTipWidget>(nullptr);
	tip->SetQrCodeUrl(one);
	EXPECT_FALSE(tip->HasDownloadThread());
	ASSERT_TRUE(QTest::qWaitFor([&] { return ShowsPicture(); }, 5000));
	EXPECT_EQ(Picture(), first);
}

// What comes back is kept only when it is a picture of at most qrMaxBytes: a reply without
// end or far too large is cut off at that size, a page is no picture; none of them leaves a
// file behind, the pop-up says why, and the next time it shows it asks again.
TEST_F(ShareTipWidgetTest, TheDownloadIsCappedAndKeepsOnlyAPicture)
{
	const struct {
		const char *name;
		const char *reason;
	} cases[] = {
	    {"endless.png", "larger than 2097152 bytes"},
	    {"huge.png", "larger than 2097152 bytes"},
	    {"page.png", "not a picture"},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		LogCapture log;
		tip = std::make_unique<ShareTipWidget>(nullptr);
		tip->SetQrCodeUrl(QrUrl(c.name));
		// Longer than a fetch may take (15 s), so a fetch cut only by its time shows too.
		ASSERT_TRUE(QTest::qWaitFor([&] { return ShowsFailure(); }, 25000));
		EXPECT_TRUE(QrLabel()->toolTip().contains(c.reason))
		    << QrLabel()->toolTip().toStdString();
		EXPECT_EQ(CacheFiles(), QStringList());
		EXPECT_EQ(QrRequests(c.name), 1);

		tip->show();
		ASSERT_TRUE(QTest::qWaitFor(
		    [&] { return LinesWith(log, "[ShareTipWidget]: download failed") == 2; },
		    25000))
		    << AllLines(log);
		EXPECT_EQ(QrRequests(c.name), 2) << "not asked again";
		EXPECT_EQ(CacheFiles(), QStringList());
	}
}

// A failed download says so in place of the picture, with one log line; its partial file
// is removed by the next try, which then succeeds.
TEST_F(ShareTipWidgetTest, AFailedDownloadShowsWhyAndTheNextTryStartsClean)
{
	LogCapture log;
	tip->SetQrCodeUrl(QrUrl("broken.png"));
	ASSERT_TRUE(QTest::qWaitFor([&] { return ShowsFailure(); }, 10000));
	EXPECT_EQ(LinesWith(log, "[ShareTipWidget]: "), 1) << AllLines(log);
	EXPECT_TRUE(log.Contains("[ShareTipWidget]: download failed: "));
	EXPECT_FALSE(QFile::exists(cacheDir + "/broken.png"));

	// Shown again, the pop-up asks again.
	tip->show();
	ASSERT_TRUE(QTest::qWaitFor(
	    [&] { return LinesWith(log, "[ShareTipWidget]: download failed") == 2; }, 10000));
	EXPECT_EQ(QrRequests("broken.png"), 2);

	// A partial file left from an earlier run goes before the download.
	QFile partial(CacheFile(QrUrl("c100004.png")) + ".downloading");
	ASSERT_TRUE(partial.open(QIODevice::WriteOnly));
	partial.write("half a picture");
	partial.close();
	tip = std::make_unique<ShareTipWidget>(nullptr);
	tip->SetQrCodeUrl(QrUrl("c100004.png"));
	ASSERT_TRUE(QTest::qWaitFor([&] { return ShowsPicture(); }, 10000));
	EXPECT_FALSE(partial.exists());
}

// A server that never answers does not hold the pop-up: going away cancels the download.
TEST_F(ShareTipWidgetTest, GoingAwayCancelsADownloadThatHangs)
{
	tip->SetQrCodeUrl(QrUrl("hang.png"));
	ASSERT_FALSE(service.WaitForRequest("/standin/share/qrcode/hang.png", 5000).isEmpty());
	EXPECT_FALSE(ShowsPicture());
	LogCapture log;
	QElapsedTimer clock;
	clock.start();
	tip.reset();
	EXPECT_LT(clock.elapsed(), 1000);
	EXPECT_FALSE(log.Contains("download failed")) << "a cancelled download is no failure";
}

// The cache file's name is a digest of the whole address and its last path segment made
// safe: one name per address, never a way out of the cache folder, never a hidden file.
TEST_F(ShareTipWidgetTest, CacheFileNamesStayInsideTheFolder)
{
	const struct {
		const char *url;
		const char *segment;
	} cases[] = {
	    {"https://host/qr/abc.png", "abc.png"},
	    {"https://host/qr/abc.png?size=200#top", "abc.png"},
	    {"https://host/qr/..%2F..%2Fetc%2Fpasswd", "passwd"},
	    {"https://host/qr/..", ".."},
	    {"https://host/qr/a%20b%22c.png", "a_b_c.png"},
	    {"https://host/qr/%E4%BA%8C.png", "___.png"},
	    {"https://host/qr/", ""},
	    {"no-slash-at-all", "no-slash-at-all"},
	};
	QStringList names;
	for (const auto &c : cases) {
		const QString name = QString::fromStdString(ShareTipWidget::QrCodeFileName(c.url));
		const QString wanted =
		    QString("^[0-9a-f]{16}%1$")
			.arg(*c.segment ? "-" + QRegularExpression::escape(c.segment) : QString());
		EXPECT_TRUE(QRegularExpression(wanted).match(name).hasMatch())
		    << c.url << " " << name.toStdString();
		names << name;
	}
	names.removeDuplicates();
	EXPECT_EQ(names.size(), int(std::size(cases))) << "two addresses share a file";
	EXPECT_EQ(ShareTipWidget::QrCodeFileName(""), "");

	// An address without a host, or not on the web, is no picture to fetch.
	LogCapture log;
	tip->SetQrCodeUrl("no-slash-at-all");
	EXPECT_TRUE(ShowsFailure());
	EXPECT_FALSE(tip->HasDownloadThread());
	EXPECT_EQ(LinesWith(log, "[ShareTipWidget]: "), 1);
	EXPECT_TRUE(QDir(cacheDir).entryList(QDir::Files).isEmpty());
	tip->SetQrCodeUrl("file:///etc/hostname");
	EXPECT_FALSE(tip->HasDownloadThread());
}

// An address with a space is sent percent-encoded and cached under a safe name.
TEST_F(ShareTipWidgetTest, AnAddressWithASpaceIsEscaped)
{
	tip->SetQrCodeUrl(QrUrl("my code.png"));
	ASSERT_TRUE(QTest::qWaitFor([&] { return ShowsPicture(); }, 10000));
	EXPECT_EQ(QrRequests("my code.png"), 1);
	EXPECT_TRUE(CacheFile(QrUrl("my code.png")).endsWith("-my_code.png"));
	EXPECT_TRUE(QFile::exists(CacheFile(QrUrl("my code.png"))));
}

// The copy button copies the link as given, not the field's text; characters a browser
// would escape are kept and logged once.
TEST_F(ShareTipWidgetTest, CopyGivesExactlyTheLink)
{
	const QString links[] = {
	    "https://127.0.0.1/standin/share/watch/c100001",
	    "https://live.example/watch?c=1&n=<b>Tom & \"Jerry\"</b>#\xe4\xba\x8c",
	};
	for (const QString &link : links) {
		LogCapture log;
		tip->SetShareLink(link);
		auto *field = tip->findChild<QLineEdit *>("shareLinkLineEdit");
		EXPECT_EQ(field->text(), link);
		EXPECT_EQ(field->cursorPosition(), 0);
		field->setText("something else");
		QApplication::clipboard()->clear();
		tip->findChild<QPushButton *>("copyShareLinkBtn")->click();
		EXPECT_EQ(QApplication::clipboard()->text(), link);
		EXPECT_EQ(LinesWith(log, "[ShareTipWidget]: "), link.contains(' ') ? 1 : 0)
		    << link.toStdString();
	}
}

// The copy button says it copied, for a moment, and then offers to copy again.
TEST_F(ShareTipWidgetTest, CopySaysItCopied)
{
	tip->SetShareLink("https://127.0.0.1/standin/share/watch/c100001");
	auto *copy = tip->findChild<QPushButton *>("copyShareLinkBtn");
	ASSERT_TRUE(copy);
	EXPECT_EQ(copy->text(), "Copy");
	QElapsedTimer shown;
	shown.start();
	copy->click();
	EXPECT_EQ(copy->text(), "Copied");
	EXPECT_TRUE(copy->property("copied").toBool());
	EXPECT_TRUE(QTest::qWaitFor([&] { return copy->text() == "Copy"; },
				    ShareTipWidget::copiedShownMs + 2000));
	// A timer may end a little early.
	EXPECT_GE(shown.elapsed(), ShareTipWidget::copiedShownMs * 9 / 10);
	EXPECT_FALSE(copy->property("copied").toBool());
}
