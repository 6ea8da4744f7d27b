#include "BasicWebInteract.h"
#include "InteractListDialog.h"
#include "InteractionsManager.h"
#include "MainWindowFixture.h"
#include "RoomManager.h"
#include "ScreenshotFolder.h"
#include "ToolButton.h"

#include <QFontMetrics>
#include <QPropertyAnimation>
#include <QSignalSpy>
#include <QTest>

namespace
{

bool Near(const QColor &colour, const QColor &expected, int tolerance = 24)
{
	return std::abs(colour.red() - expected.red()) <= tolerance &&
	       std::abs(colour.green() - expected.green()) <= tolerance &&
	       std::abs(colour.blue() - expected.blue()) <= tolerance;
}

// The window's Interact button with the local service's modules: the grid and a module's
// page in the Dark theme, kept as <build>/screenshots/interaction-grid.png and
// interaction-page.png.
class InteractionScreenshotsTest : public MainWindowFixture
{
};

TEST_F(InteractionScreenshotsTest, TheInteractButtonOpensTheGridAndAModulesPage)
{
	OpenWindow();
	InteractionsManager *modules = RoomManager::GetInstance()->GetInteractionsManager();
	ASSERT_NE(modules, nullptr);
	QSignalSpy icons(modules, &InteractionsManager::IconsChanged);
	ASSERT_TRUE(QTest::qWaitFor([&] { return modules->Modules().size() == 7; }, 10000));
	ASSERT_TRUE(QTest::qWaitFor([&] { return icons.count() == 7; }, 15000));

	auto *button = window->findChild<ToolButton *>("addInteract");
	ASSERT_NE(button, nullptr);
	ASSERT_TRUE(button->isVisible());
	button->click();
	InteractListDialog *grid = nullptr;
	ASSERT_TRUE(QTest::qWaitFor([&] {
		grid = window->findChild<InteractListDialog *>();
		return grid && grid->isVisible();
	}));

	ScreenshotFolder folder;
	ASSERT_TRUE(ScreenshotFolder::ShowPainted(grid));
	const QImage gridShot = folder.Take(grid, "interaction-grid");
	ASSERT_TRUE(ScreenshotFolder::LooksLikeAWindow(gridShot));
	// The dialog's dark body, and each module's tile drawn from its downloaded icon at the
	// centre of its button.
	EXPECT_TRUE(ScreenshotFolder::IsDark(gridShot, QPoint(10, gridShot.height() - 10)));
	for (int moduleId = 0; moduleId < 7; ++moduleId) {
		ToolButton *module = grid->FindButton(moduleId);
		ASSERT_NE(module, nullptr);
		const QPoint edge = module->mapTo(grid, QPoint(8, module->height() / 2));
		EXPECT_TRUE(Near(gridShot.pixelColor(edge), QColor(0x2b, 0x2e, 0x36)))
		    << moduleId << " " << gridShot.pixelColor(edge).name().toStdString();
		// The name under the button, drawn in the theme's light grey, every word of it
		// inside its place.
		const QRect name = grid->NameRect(moduleId);
		EXPECT_GT(name.height(), 10);
		int lit = 0;
		for (int y = name.top(); y <= name.bottom(); ++y)
			for (int x = name.left(); x <= name.right(); ++x)
				lit += gridShot.pixelColor(x, y).lightness() > 150;
		EXPECT_GT(lit, 20) << moduleId;
		const QFontMetrics metrics =
		    grid->findChild<QWidget *>("interactWidget")->fontMetrics();
		for (const QString &word : grid->ShownName(moduleId).split(' '))
			EXPECT_LE(metrics.horizontalAdvance(word), name.width())
			    << word.toStdString();
	}

	// The screen-share toolbar's way in, by name: the grid comes forward with a shake.
	ASSERT_TRUE(QMetaObject::invokeMethod(window, "OnAddInteractClicked"));
	EXPECT_EQ(window->findChildren<InteractListDialog *>().size(), 1);
	EXPECT_NE(grid->findChild<QPropertyAnimation *>("shakeAnimation"), nullptr);

	// The questionnaire declares 640 x 480: the dialog is that plus its frame and title.
	grid->FindButton(0)->click();
	BasicWebInteract *page = nullptr;
	ASSERT_TRUE(QTest::qWaitFor(
	    [&] {
		    page = window->findChild<BasicWebInteract *>();
		    return page && page->isVisible();
	    },
	    10000));
	// The size comes with the page's answer to the size query, which may follow the show.
	EXPECT_TRUE(QTest::qWaitFor([&] { return page->size() == QSize(642, 532); }, 5000))
	    << page->width() << "x" << page->height();
	// The page's own blue button, once the page has been drawn.
	auto hasAccent = [](const QImage &shot) {
		for (int y = 60; y < shot.height(); y += 2) {
			for (int x = 0; x < shot.width(); x += 2) {
				if (Near(shot.pixelColor(x, y), QColor(0x2f, 0x7c, 0xf6), 8))
					return true;
			}
		}
		return false;
	};
	QImage pageShot;
	EXPECT_TRUE(QTest::qWaitFor(
	    [&] {
		    pageShot = folder.Take(page, "interaction-page");
		    return hasAccent(pageShot);
	    },
	    10000));
	ASSERT_TRUE(ScreenshotFolder::LooksLikeAWindow(pageShot));
	// The title strip and the page's own dark background.
	EXPECT_TRUE(ScreenshotFolder::IsDark(pageShot, QPoint(300, 20)));
	EXPECT_TRUE(Near(pageShot.pixelColor(pageShot.width() - 20, pageShot.height() - 20),
			 QColor(0x1f, 0x21, 0x27)));
	page->close();
}

} // namespace
