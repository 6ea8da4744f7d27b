/*
 * Checks the chroma key panel and its picture chooser with a Test Camera in the scene. The tests
 * hand the panel a private filter or an image item, work its child widgets, found by type and
 * object name, and read the outcome from the source settings or the scene item. Agreement is
 * checked both ways: loading a filter must leave its values alone, and a choice in a widget must
 * reach the settings.
 */
#include "CameraTestFixture.h"
#include "CameraImageWidget.h"
#include "ChromakeyProperties.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTemporaryDir>
#include <QWheelEvent>

#include "enginekit/LiveCoreEngine.h"

namespace
{

// The source module's chroma key filter: four key colours (the last one the user's own)
// and two integer strengths from 1 to 1000.
const char chromaFilter[] = "chroma_key_filter";

// Adds a Test Camera to each test's scene. A missing filter type ends SetUp with a failure, so the
// test body does not run without it.
class ChromakeyPanelTest : public CameraTestFixture
{
protected:
	void SetUp() override
	{
		// Comes first because it starts the engine and finds the scene, which the type lookup and
		// the camera below rely on.
		CameraTestFixture::SetUp();
		ASSERT_TRUE(HasFilterType(chromaFilter));
		camera = obs_sceneitem_get_source(AddTestCamera());
	}

	// The filter is private and is not attached to the camera; the returned holder keeps its
	// reference.
	OBSSourceAutoRelease ChromaFilter(const char *colour, int similarity, int smoothness)
	{
		OBSDataAutoRelease settings = obs_data_create();
		obs_data_set_string(settings, "key_color_type", colour);
		obs_data_set_int(settings, "similarity", similarity);
		obs_data_set_int(settings, "smoothness", smoothness);
		return obs_source_create_private(chromaFilter, "chroma", settings);
	}

	// A missing key reads as 0, so the tests compare with other numbers: 400, 80 and 250.
	static long long Setting(obs_source_t *filter, const char *key)
	{
		OBSDataAutoRelease settings = obs_source_get_settings(filter);
		return obs_data_get_int(settings, key);
	}

	// Only the size of the picture matters to the tests. The file lasts as long as the temporary
	// folder.
	static QString Picture(const QTemporaryDir &folder, const char *name, QSize size)
	{
		QImage image(size, QImage::Format_RGB32);
		image.fill(Qt::darkGreen);
		const QString path = folder.filePath(name);
		image.save(path);
		return path;
	}

	// Sends one notch downwards (120 units) to the widget's centre. sendEvent returns after the
	// event is handled, so the result can be checked at once.
	static void Wheel(QWidget *widget)
	{
		const QPoint centre = widget->rect().center();
		QWheelEvent wheel(centre, widget->mapToGlobal(centre), QPoint(), QPoint(0, -120),
				  Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
		QCoreApplication::sendEvent(widget, &wheel);
	}

	// Borrowed through the scene item; no reference of our own is held.
	obs_source_t *camera = nullptr;
};

TEST_F(ChromakeyPanelTest, AFilterLoadsItsColoursAndStrengthsWithoutLosingThem)
{
	ChromakeyProperties panel(nullptr, camera);
	OBSSourceAutoRelease filter = ChromaFilter("blue", 400, 80);
	panel.SetFilter(filter);

	auto *colours = panel.findChild<QComboBox *>("colorList");
	// Three of the four colours are offered, in the order green, blue, magenta: blue is expected
	// at index 1, and the wheel test finds green at 0.
	ASSERT_EQ(colours->count(), 3) << "the last entry is never offered";
	EXPECT_EQ(colours->itemData(2).toByteArray(), "magenta");
	EXPECT_EQ(colours->currentIndex(), 1);
	EXPECT_EQ(panel.findChild<QSlider *>("alwSlider")->value(), 400);
	EXPECT_EQ(panel.findChild<QSlider *>("alwSlider")->maximum(), 1000);
	EXPECT_EQ(panel.findChild<QSlider *>("smoothSlider")->value(), 80);
	// A range that moved the old slider position wrote nothing of it into the filter.
	EXPECT_EQ(Setting(filter, "similarity"), 400);
	EXPECT_EQ(Setting(filter, "smoothness"), 80);

	panel.findChild<QSlider *>("smoothSlider")->setValue(250);
	EXPECT_EQ(Setting(filter, "smoothness"), 250);
	// Setting the index from code does not emit activated, which Qt sends only for a user's
	// choice, so the signal is emitted by hand.
	colours->setCurrentIndex(2);
	emit colours->activated(2);
	OBSDataAutoRelease settings = obs_source_get_settings(filter);
	EXPECT_STREQ(obs_data_get_string(settings, "key_color_type"), "magenta");

	// A stored colour that is not offered leaves the list without a current entry.
	OBSSourceAutoRelease custom = ChromaFilter("custom", 10, 10);
	// The same panel takes a second filter, so the index must go from 2 to -1 and not keep the
	// earlier choice.
	panel.SetFilter(custom);
	EXPECT_EQ(colours->currentIndex(), -1);
}

TEST_F(ChromakeyPanelTest, FiltersOfOtherTypesAreIgnored)
{
	ChromakeyProperties panel(nullptr, camera);
	QSignalSpy finished(&panel, &ChromakeyProperties::finished);
	OBSSourceAutoRelease filter = ChromaFilter("green", 400, 80);
	panel.SetFilter(filter);
	// The face-beauty filter on the same camera, through the engine.
	OBSSourceAutoRelease beauty =
	    engine->AddSourceFilter(camera, "glowskin_filter", nullptr, false);
	ASSERT_TRUE(beauty);
	// Runs the calls queued by adding the filter before it is removed, so that the panel can react
	// to each change separately.
	Drain();
	engine->RemoveSourceFilter(camera, beauty);
	Drain();
	EXPECT_EQ(finished.count(), 0);
	EXPECT_EQ(panel.Filter(), filter.Get());
}

TEST_F(ChromakeyPanelTest, AWheelTurnOverTheColourListOrASliderChangesNothing)
{
	ChromakeyProperties panel(nullptr, camera);
	OBSSourceAutoRelease filter = ChromaFilter("green", 400, 80);
	panel.SetFilter(filter);
	panel.show();
	Wheel(panel.findChild<QComboBox *>("colorList"));
	Wheel(panel.findChild<QSlider *>("alwSlider"));
	// The start values leave room for a change: a downward turn would normally move the list from
	// row 0 to row 1 and the slider away from 400.
	EXPECT_EQ(panel.findChild<QComboBox *>("colorList")->currentIndex(), 0);
	EXPECT_EQ(Setting(filter, "similarity"), 400);
}

TEST_F(ChromakeyPanelTest, TheBackgroundSwitchShowsOrHidesThePictureItemAndRemembersIt)
{
	QTemporaryDir folder;
	obs_sceneitem_t *image = AddImage("camera_image", Picture(folder, "bg.png", QSize(64, 36)));
	ChromakeyProperties panel(nullptr, camera);
	panel.SetBackgroundItem(image);
	auto *background = panel.findChild<QPushButton *>("ChromaKeyBackground");
	auto *chooser = panel.findChild<CameraImageWidget *>();
	ASSERT_TRUE(background && chooser);
	// The item is visible and no "filter" value has been stored for it, which must show as
	// switched on.
	EXPECT_TRUE(background->isChecked());
	EXPECT_FALSE(chooser->isHidden());

	background->click();
	EXPECT_FALSE(obs_sceneitem_visible(image));
	EXPECT_TRUE(chooser->isHidden());
	// This is the source's own settings object, not a snapshot, so the check after the second
	// click can read it again.
	OBSDataAutoRelease settings = obs_source_get_settings(obs_sceneitem_get_source(image));
	EXPECT_FALSE(obs_data_get_bool(settings, "filter"));
	// Tells a stored false from the false that a missing key would also give.
	EXPECT_TRUE(obs_data_has_user_value(settings, "filter"));

	background->click();
	EXPECT_TRUE(obs_sceneitem_visible(image));
	EXPECT_FALSE(chooser->isHidden());
	EXPECT_TRUE(obs_data_get_bool(settings, "filter"));

	panel.SetBackgroundItem(nullptr);
	// Without an item both widgets must be gone at once, not merely hidden.
	EXPECT_EQ(panel.findChild<QPushButton *>("ChromaKeyBackground"), nullptr);
	EXPECT_EQ(panel.findChild<CameraImageWidget *>(), nullptr);
}

TEST_F(ChromakeyPanelTest, ThePictureChooserShowsFitsAndAppliesPictures)
{
	QTemporaryDir folder;
	const QString small = Picture(folder, "small.png", QSize(100, 50));
	const QString large = Picture(folder, "large.png", QSize(1280, 720));
	const QString tall = Picture(folder, "tall.png", QSize(300, 600));
	obs_sceneitem_t *image = AddImage("camera_image", small);
	CameraImageWidget chooser(nullptr, image, large);
	auto *label = chooser.findChild<QLabel *>("imageLabel");
	auto *defaultButton = chooser.findChild<QPushButton *>("defaultBtn");
	EXPECT_EQ(label->size(), QSize(100, 50)) << "a smaller picture keeps its size";
	EXPECT_TRUE(defaultButton->isEnabled());

	defaultButton->click();
	// 1280x720 shrinks by 0.225 on both sides to 288x162. The button then goes off because the
	// default picture is already in use.
	EXPECT_EQ(label->size(), QSize(288, 162));
	EXPECT_FALSE(defaultButton->isEnabled());
	OBSDataAutoRelease settings = obs_source_get_settings(obs_sceneitem_get_source(image));
	EXPECT_EQ(QString(obs_data_get_string(settings, "file")), large);

	chooser.SetPictureBox(QSize(224, 126));
	for (const QString &file : {tall, folder.filePath("missing.png")}) {
		OBSDataAutoRelease update = obs_data_create();
		obs_data_set_string(update, "file", file.toUtf8().constData());
		obs_source_update(obs_sceneitem_get_source(image), update);
		// A new chooser is made for each file, so it has to take the picture from the settings
		// just updated.
		CameraImageWidget reopened(nullptr, image, large);
		reopened.SetPictureBox(QSize(224, 126));
		reopened.UpdateImage();
		EXPECT_TRUE(reopened.findChild<QPushButton *>("defaultBtn")->isEnabled());
		const QSize shown = reopened.findChild<QLabel *>("imageLabel")->size();
		// The 300x600 picture is limited by the height of the box: 126 / 600 = 0.21, and 300 *
		// 0.21 = 63. A file that cannot be loaded leaves a label of no size.
		EXPECT_EQ(shown, file == tall ? QSize(63, 126) : QSize(0, 0)) << file.toStdString();
	}
}

} // namespace
