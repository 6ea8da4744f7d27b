// The screen share's floating camera panel over a room whose stage users come through the
// RTC output's callback, with the source module's Test Camera on the X display.

#include "MonitorViewContain.h"
#include "OBSApp.h"
#include "ScreenshotFolder.h"
#include "StatusButton.h"
#include "TileTestSupport.h"
#include "ToolButton.h"
#include "VViewContainWidget.h"
#include "ViewTestSources.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <memory>

namespace
{

class MonitorViewContainTest : public TileFixture
{
protected:
	void SetUp() override
	{
		TileFixture::SetUp();
		ASSERT_TRUE(obs_initialized()) << "needs an X display";
		camera = CreateTestCamera();
	}
	void TearDown() override
	{
		panel.reset();
		camera = nullptr;
		TileFixture::TearDown();
	}

	// Guests g1..gN on the stage.
	void JoinGuests(int count)
	{
		for (int i = 1; i <= count; ++i) {
			const std::string id = "g" + std::to_string(i);
			AddGuest(id, "guest", "Guest " + std::to_string(i));
			ASSERT_TRUE(Join(id)) << id;
		}
		Drain();
	}
	// The panel as the share dialog makes it: no parent, at the top right of the screen.
	void MakePanel()
	{
		panel = std::make_unique<MonitorViewContain>(nullptr);
		panel->setObjectName("viewContain");
		const QRect screen = QGuiApplication::primaryScreen()->geometry();
		panel->move(screen.width() - 277, 50);
	}
	template <typename T> T *Child(const char *name) const
	{
		return panel->findChild<T *>(QString::fromLatin1(name));
	}
	int StripHeight() const { return panel->GetTileStrip()->height(); }
	// Fixed heights take effect through the layout once events run.
	bool Settled(int stripHeight, int panelHeight)
	{
		return QTest::qWaitFor(
		    [&] { return StripHeight() == stripHeight && panel->height() == panelHeight; },
		    3000);
	}

	OBSSourceAutoRelease camera;
	std::unique_ptr<MonitorViewContain> panel;
};

} // namespace

TEST_F(MonitorViewContainTest, StaysHiddenWithoutCameraOrTiles)
{
	MakePanel();
	Drain();
	EXPECT_FALSE(panel->isVisible());
	EXPECT_EQ(panel->minimumSize(), QSize(229, 194));
	EXPECT_EQ(panel->GetTileWidth(), 227);
	// A camera shows it; taking the camera away with no tiles hides it again.
	panel->SetCameraSource(OBSSource(camera.Get()));
	EXPECT_TRUE(panel->isVisible());
	panel->ClearCameraSource();
	EXPECT_FALSE(panel->HasCameraView());
	EXPECT_FALSE(panel->isVisible());
}

// Each shown view is a tile high plus one pixel, under a 64-pixel chrome; the panel is as
// wide as a tile and its one-pixel side margins.
TEST_F(MonitorViewContainTest, CameraAndThreeTilesSizeThePanel)
{
	JoinGuests(3);
	MakePanel();
	ASSERT_TRUE(panel->isVisible()) << "tiles on the stage show the panel at once";
	EXPECT_TRUE(Settled(3 * 129, 3 * 129 + 64));

	panel->SetCameraSource(OBSSource(camera.Get()));
	ASSERT_TRUE(QTest::qWaitForWindowExposed(panel.get()));
	EXPECT_TRUE(Settled(4 * 129, 4 * 129 + 64));
	EXPECT_EQ(panel->width(), 229);
	auto *cameraView = Child<QWidget>("cameraView");
	ASSERT_NE(cameraView, nullptr);
	EXPECT_EQ(cameraView->size(), QSize(225, 128));
	EXPECT_EQ(cameraView->geometry().top(), 32) << "the camera sits under the title strip";

	// A second camera while one is shown is ignored.
	OBSSourceAutoRelease other = CreateTestCamera();
	panel->SetCameraSource(OBSSource(other.Get()));
	EXPECT_EQ(panel->findChildren<QWidget *>("cameraView").size(), 1);
	EXPECT_TRUE(Settled(4 * 129, 4 * 129 + 64));

	// A guest leaving shrinks the panel by a row.
	ASSERT_TRUE(Leave("g3"));
	Drain();
	EXPECT_TRUE(Settled(3 * 129, 3 * 129 + 64));
	panel->ClearCameraSource();
	EXPECT_TRUE(Settled(2 * 129, 2 * 129 + 64));
	EXPECT_TRUE(panel->isVisible());
}

TEST_F(MonitorViewContainTest, ShowsAtMostFourTilesBelowTheCamera)
{
	JoinGuests(7);
	MakePanel();
	panel->SetCameraSource(OBSSource(camera.Get()));
	EXPECT_EQ(panel->GetTileStrip()->GetViewCount(), 7);
	EXPECT_TRUE(Settled(5 * 129, 5 * 129 + 64));
}

TEST_F(MonitorViewContainTest, HiddenPanelKeepsItsHeightAndExpandsWhenShownAgain)
{
	JoinGuests(2);
	MakePanel();
	panel->SetCameraSource(OBSSource(camera.Get()));
	auto *hide = Child<StatusButton>("hideButton");
	auto *expand = Child<StatusButton>("expandButton");
	auto *switchButton = Child<ToolButton>("switchButton");
	ASSERT_TRUE(hide && expand && switchButton);

	hide->click();
	EXPECT_TRUE(hide->isChecked());
	EXPECT_EQ(hide->toolTip(), QTStr("ShowCamera"));
	EXPECT_TRUE(QTest::qWaitFor([&] { return panel->height() == 32; }, 3000));
	EXPECT_TRUE(panel->GetTileStrip()->isHidden());
	EXPECT_TRUE(Child<QWidget>("bottomFrame")->isHidden());

	// Tiles and the camera come and go without resizing the collapsed panel.
	AddGuest("g3", "guest", "Guest 3");
	ASSERT_TRUE(Join("g3"));
	Drain();
	panel->ClearCameraSource();
	panel->SetCameraSource(OBSSource(camera.Get()));
	EXPECT_TRUE(Child<QWidget>("cameraView")->isHidden());
	Drain();
	EXPECT_EQ(panel->height(), 32);

	// Shown again, it opens expanded: four tiles under the camera.
	hide->click();
	EXPECT_TRUE(expand->isChecked());
	EXPECT_EQ(switchButton->text(), QTStr("NextBatch"));
	EXPECT_TRUE(Settled(4 * 128 + 4, 64 + 2 + 4 * 128 + 4 + 128));
	EXPECT_FALSE(switchButton->isEnabled());
	EXPECT_FALSE(expand->isEnabled());

	// Collapsing the strip again: the camera row and one tile row.
	QTest::qWaitFor([&] { return expand->isEnabled(); }, 5000);
	ASSERT_TRUE(expand->isEnabled());
	expand->click();
	EXPECT_EQ(switchButton->text(), QTStr("Switch"));
	EXPECT_TRUE(Settled(128, 64 + 2 + 2 * 128));
}

// After switch or expand both buttons wait 3000 ms, so a page turn is not clicked through
// before the strip has laid out its tiles.
TEST_F(MonitorViewContainTest, SwitchPagesTheStripAndPausesTheButtons)
{
	JoinGuests(6);
	MakePanel();
	auto *expand = Child<StatusButton>("expandButton");
	auto *switchButton = Child<ToolButton>("switchButton");
	VViewContainWidget *strip = panel->GetTileStrip();
	ASSERT_TRUE(QTest::qWaitFor([&] { return !strip->GetLayoutTimer()->isActive(); }, 3000));
	ASSERT_EQ(strip->GetRows(), 4);
	ASSERT_EQ(strip->GetPage(), 0);

	QElapsedTimer clock;
	clock.start();
	switchButton->click();
	EXPECT_EQ(strip->GetPage(), 1);
	EXPECT_FALSE(switchButton->isEnabled());
	EXPECT_FALSE(expand->isEnabled());
	ASSERT_TRUE(QTest::qWaitFor([&] { return switchButton->isEnabled(); }, 5000));
	EXPECT_GE(clock.elapsed(), 2990);
	EXPECT_TRUE(expand->isEnabled());
	switchButton->click();
	EXPECT_EQ(strip->GetPage(), 0) << "after the last page the first";
}

// The panel over the stage in the Dark theme: the camera's colour bars above the tiles.
TEST_F(MonitorViewContainTest, Screenshot)
{
	JoinGuests(3);
	MakePanel();
	panel->SetCameraSource(OBSSource(camera.Get()));
	ASSERT_TRUE(ScreenshotFolder::ShowPainted(panel.get()));
	ASSERT_TRUE(QTest::qWaitFor(
	    [&] { return !panel->GetTileStrip()->GetLayoutTimer()->isActive(); }, 3000));
	const QString missing = ScreenshotFolder().TakeShowing(
	    panel.get(), "share-camera-panel",
	    {{qRgb(0x23, 0x26, 0x2d), 0.4, "the title strip's background", QRect(0, 0, 229, 32)}});
	EXPECT_TRUE(missing.isEmpty()) << missing.toStdString();
	const QImage shot = QImage(ScreenshotFolder().Path("share-camera-panel"));
	ASSERT_FALSE(shot.isNull());
	EXPECT_TRUE(ShowsColourBars(shot, QRect(2, 32, 225, 128))) << "the camera's picture";
}
