/*
 * Takes pictures of the title bar, the tips and the tool tips, and passes each through Expect,
 * which checks that it exists, looks like a window and is dark near its top edge. The title bar is
 * shown in a BarHost, first idle and then live for each channel signed in to, and last with
 * recording switched on. Tips and tool tips are pictured one at a time over a window that stays
 * open.
 */
#include "BasicTips.h"
#include "RoomManager.h"
#include "ScreenshotFolder.h"
#include "SignInFixture.h"
#include "TitleBar.h"
#include "ToolTipWidget.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <enginekit/LiveCoreEngine.h>

#include <util/config-file.h>

namespace
{

// Screenshots of the main windows' title bar for each demo channel (idle and live) and
// of the tips and the tool tip, in the Dark theme under the test run's X server.
class WindowPartsScreenshotsTest : public SignInFixture
{
protected:
	void Expect(const QImage &image, const QString &name)
	{
		// ASSERT returns from Expect only, so the calling test goes on to its next picture. It
		// comes first because the dark check reads a pixel, which a null image does not have.
		ASSERT_FALSE(image.isNull()) << name.toStdString();
		EXPECT_TRUE(ScreenshotFolder::LooksLikeAWindow(image)) << name.toStdString();
		// The pixel sampled is in the middle, four rows down: (640, 4) for a bar 1280 wide.
		EXPECT_TRUE(ScreenshotFolder::IsDark(image, QPoint(image.width() / 2, 4)))
		    << name.toStdString();
	}

	ScreenshotFolder shots;
};

// A frameless window of the main window's width with the bar on top, as the main window
// holds it.
struct BarHost {
	BarHost()
	{
		window.setWindowFlags(Qt::FramelessWindowHint);
		auto *column = new QVBoxLayout(&window);
		// Without margins the bar fills the whole 1280 x 44 window.
		column->setContentsMargins(0, 0, 0, 0);
		bar = new TitleBar(&window);
		bar->setObjectName("titleBar");
		bar->setMinimumHeight(44);
		column->addWidget(bar);
		window.setGeometry(0, 0, 1280, 44);
	}
	QWidget window;
	// Owned by the window as its child and deleted with it.
	TitleBar *bar;
};

} // namespace

TEST_F(WindowPartsScreenshotsTest, TitleBarOfEachMode)
{
	struct Case {
		const char *channel;
		const char *password;
		const char *name;
	} cases[] = {{"100001", "alone-t", "alone"},
		     {"100002", "top-t", "topclass"},
		     {"100003", "ppt-t", "ppt"}};
	for (const Case &c : cases) {
		std::string message;
		// The sign-in comes first in each pass: the names and the output mode used below are read
		// after it.
		ASSERT_EQ(RoomManager::GetInstance()->SyncLogin(c.channel, c.password, "", message),
			  0);
		const LoginData &login = RoomManager::GetInstance()->GetLoginData();
		BarHost host;
		host.bar->InitConnections(&host.window, QString::fromStdString(login.nickname),
					  QString::fromStdString(login.account));
		host.bar->UpdateForMode(LiveCoreEngine::GetEngine()->GetOutputMode());
		// The idle picture has to precede OnLiveBegin, as nothing here takes the bar back to idle;
		// the next channel gets a new host.
		Expect(shots.Take(&host.window, QString("title-bar-%1-idle").arg(c.name)), c.name);
		host.bar->OnLiveBegin();
		Expect(shots.Take(&host.window, QString("title-bar-%1-live").arg(c.name)), c.name);
	}

	// Recording mode while live, with the recording label; a long title elided.
	ASSERT_TRUE(LiveCoreEngine::GetEngine()->OpenProfile("RevaVeruvoviz.ini"));
	// Set before OnLiveBegin, and put back at the end because the setting belongs to the engine's
	// configuration and outlasts this host.
	config_set_bool(LiveCoreEngine::GetEngine()->Config(), "BasicWindow", "RecordWhenStreaming",
			true);
	BarHost host;
	host.bar->InitConnections(
	    &host.window, "Spring term, grade 8 physics: forces, motion and energy, lesson 12",
	    "100001");
	host.bar->UpdateForMode(2);
	host.bar->OnLiveBegin();
	Expect(shots.Take(&host.window, "title-bar-record-live"), "record");
	config_set_bool(LiveCoreEngine::GetEngine()->Config(), "BasicWindow", "RecordWhenStreaming",
			false);
}

TEST_F(WindowPartsScreenshotsTest, TipsAndToolTip)
{
	QWidget window(nullptr, Qt::FramelessWindowHint);
	window.setGeometry(100, 100, 720, 360);
	auto *column = new QVBoxLayout(&window);
	auto *row = new QHBoxLayout();
	column->addLayout(row);
	QPushButton *anchors[2];
	for (QPushButton *&anchor : anchors) {
		anchor = new QPushButton("Animations", &window);
		anchor->setFixedWidth(120);
	}
	row->addWidget(anchors[0]);
	// The stretch pushes the two buttons to opposite ends of the row, one for each kind of tool
	// tip below.
	row->addStretch();
	row->addWidget(anchors[1]);
	column->addStretch();
	ASSERT_TRUE(ScreenshotFolder::ShowPainted(&window));

	const char *texts[] = {"Saved to the class folder", "The window now stays on top",
			       "The document is ready", "The microphone is muted",
			       "The upload failed"};
	// The level also indexes texts, which has five entries. The fourth argument cycles through 0,
	// 1, 2, 0, 1.
	for (int level = 0; level <= 4; level++) {
		BasicTips *tip = BasicTips::ShowTipsEx(&window, texts[level], level, level % 3, 0,
						       false, level == 4, false);
		ASSERT_TRUE(ScreenshotFolder::ShowPainted(tip));
		Expect(
		    shots.Take(&window, QString("tips-level%1").arg(level), tip->frameGeometry()),
		    QString("tips-level%1").arg(level));
		// Closed before the next level, so that no picture holds two tips.
		tip->close();
	}

	for (int kind : {0, 1}) {
		auto *tip = new ToolTipWidget(kind, &window);
		tip->SetText("Slide animations play in the class view");
		QPushButton *anchor = anchors[kind];
		// Kind 0 starts at the button's bottom left corner. Kind 1 is shifted so that the right
		// edges meet: a tip 200 wide under the 120 wide button starts at -80. The width is read
		// after SetText.
		QPoint corner = anchor->mapToGlobal(
		    kind == 0 ? QPoint(0, anchor->height())
			      : QPoint(anchor->width() - tip->width(), anchor->height()));
		tip->ShowAt(corner);
		ASSERT_TRUE(ScreenshotFolder::ShowPainted(tip));
		QString name = QString("tool-tip-%1").arg(kind == 0 ? "topleft" : "topright");
		Expect(shots.Take(&window, name, tip->frameGeometry()), name);
		tip->SetAutoHide(true);
		tip->hide();
		delete tip;
	}
}
