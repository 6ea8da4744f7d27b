/*
 * Checks two property panels whose widgets stand for a stored value: the image panel's slider,
 * which sets the opacity of a colour filter on the source, and the monitor panel's list. In both,
 * showing a value must not write it, while a choice must be stored at once.
 */
#include "EventLoopWait.h"
#include "ImageProperties.h"
#include "MonitorProperties.h"
#include "PropertyPanelFixture.h"

#include <QComboBox>
#include <QLabel>
#include <QSlider>
#include <QTest>

namespace
{

using ImagePropertiesTest = PropertyPanelFixture;
using MonitorPropertiesTest = PropertyPanelFixture;

TEST_F(ImagePropertiesTest, TheSliderWaitsForTheColourFilterThenDrivesItsOpacity)
{
	OBSSceneItem item = AddItem("image_source", "Slide");
	obs_source_t *source = obs_sceneitem_get_source(item);
	auto *panel = new ImageProperties(window.get(), item);
	ShowPanel(panel);
	auto *slider = panel->findChild<QSlider *>("opaqueSlider");
	auto *percent = panel->findChild<QLabel *>("percentLabel");
	EXPECT_FALSE(slider->isEnabled());
	EXPECT_TRUE(percent->text().isEmpty());
	// The empty label already reserves room for its longest text.
	EXPECT_GE(percent->minimumWidth(), percent->fontMetrics().horizontalAdvance("100%"));

	OBSSource colour = AddFilter(source, "color_filter");
	ASSERT_TRUE(ProcessEventsUntil([&] { return slider->isEnabled(); }));
	EXPECT_EQ(slider->value(), 100);
	EXPECT_EQ(percent->text(), "100%");
	// Binding the filter wrote nothing back.
	OBSDataAutoRelease bound = obs_source_get_settings(colour);
	// The 100 shown is therefore the filter's default; nothing has been stored yet.
	EXPECT_FALSE(obs_data_has_user_value(bound, "opacity"));

	// Home goes to the slider's minimum, so this also shows that the range starts at 0.
	QTest::keyClick(slider, Qt::Key_Home);
	EXPECT_EQ(obs_data_get_int(Settings(colour), "opacity"), 0);
	EXPECT_EQ(percent->text(), "0%");
	slider->setValue(65);
	EXPECT_EQ(obs_data_get_int(Settings(colour), "opacity"), 65);

	// A second panel shows the stored opacity at once.
	auto *again = new ImageProperties(window.get(), item);
	// No events are processed in between, so the constructor itself must find the filter.
	EXPECT_TRUE(again->findChild<QSlider *>("opaqueSlider")->isEnabled());
	EXPECT_EQ(again->findChild<QSlider *>("opaqueSlider")->value(), 65);
	EXPECT_EQ(again->findChild<QLabel *>("percentLabel")->text(), "65%");
}

TEST_F(MonitorPropertiesTest, TheListHoldsTheCapturedMonitorAndAChoiceIsWritten)
{
	OBSDataAutoRelease settings = obs_data_create();
	obs_data_set_int(settings, "monitor", 0);
	OBSSceneItem item = AddItem("monitor_capture", "Screen", settings);
	obs_source_t *source = obs_sceneitem_get_source(item);
	auto *panel = new MonitorProperties(window.get(), item);
	auto *list = panel->findChild<QComboBox *>("monitorList");
	// Filled once the constructor has returned.
	EXPECT_EQ(list->count(), 0);
	ShowPanel(panel);
	ASSERT_GE(list->count(), 1);
	EXPECT_EQ(list->currentIndex(), 0);
	EXPECT_EQ(obs_data_get_int(Settings(source), "monitor"), 0);

	// A stored monitor that is not listed leaves no row chosen, and writes nothing.
	OBSDataAutoRelease gone = obs_data_create();
	obs_data_set_int(gone, "monitor", 7);
	obs_source_update(source, gone);
	// Called directly to make the panel read the stored number again. The test relies on no
	// monitor being listed as 7.
	panel->OnSetMonitor();
	EXPECT_EQ(list->currentIndex(), -1);
	EXPECT_EQ(obs_data_get_int(Settings(source), "monitor"), 7);

	// Going from -1 to 0 is a real change of index, so the list reports it although it was made
	// from code.
	list->setCurrentIndex(0);
	EXPECT_EQ(obs_data_get_int(Settings(source), "monitor"), 0);
}

} // namespace
