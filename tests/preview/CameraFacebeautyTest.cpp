/*
 * Checks the face-beauty panel on camera items: what its switch, sliders, preset grid and reset
 * button show, and what they write to the filter's settings. Tests reach a filter in three ways:
 * by clicking the panel's switch, by adding it through the engine before the panel opens, or by
 * handing one to SetFilter. An add through the switch is reported later, so Drain must run before
 * the new state is checked. A filter type registered here supplies a chosen number of looks for
 * the grid test, while the tests of stored values use the real beauty filter.
 */
#include "CameraTestFixture.h"
#include "CameraFacebeautyDialog.h"
#include "OBSApp.h"

#include <QAbstractButton>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QVariant>

#include <map>
#include <memory>

#include "enginekit/LiveCoreEngine.h"

namespace
{

const char beautyFilter[] = "glowskin_filter";

// A face-beauty filter type of the test program with as many colour looks as asked, for
// the preset grid's rows; the panel binds whatever filter it is handed.
const char manyLooksFilter[] = "korvo_test_many_looks";
// Global so that the captureless get_properties callback can read it. It is read on each call, so
// a test must set it before SetFilter makes the panel ask for the looks.
int lookCount = 10;

void RegisterManyLooks()
{
	// SetUp runs for each test, but a source type can be registered only once per libobs run; a
	// display name means the id is already known.
	if (obs_source_get_display_name(manyLooksFilter))
		return;
	obs_source_info info = {};
	info.id = manyLooksFilter;
	info.type = OBS_SOURCE_TYPE_FILTER;
	info.output_flags = OBS_SOURCE_VIDEO;
	info.get_name = [](void *) { return "Many looks"; };
	info.create = [](obs_data_t *, obs_source_t *source) -> void * { return source; };
	info.destroy = [](void *) {};
	info.video_render = [](void *data, gs_effect_t *) {
		// Passes the picture on unchanged; the type exists for its property list, not for an
		// effect.
		obs_source_skip_video_filter(static_cast<obs_source_t *>(data));
	};
	info.get_properties = [](void *) {
		obs_properties_t *properties = obs_properties_create();
		obs_properties_add_int_slider(properties, "filter_level", "Level", 0, 100, 1);
		obs_property_t *list =
		    obs_properties_add_list(properties, "filter_name", "Look", OBS_COMBO_TYPE_LIST,
					    OBS_COMBO_FORMAT_STRING);
		for (int i = 0; i < lookCount; ++i) {
			const std::string name = "look" + std::to_string(i);
			obs_property_list_add_string(list, name.c_str(), name.c_str());
		}
		return properties;
	};
	obs_register_source(&info);
}

class CameraFacebeautyTest : public CameraTestFixture
{
protected:
	void SetUp() override
	{
		CameraTestFixture::SetUp();
		RegisterManyLooks();
	}

	bool HasBeauty() const { return HasFilterType(beautyFilter); }

	static QPushButton *OpenSwitch(CameraFacebeautyDialog &panel)
	{
		return panel.findChild<QPushButton *>("openButton");
	}

	static QSlider *Slider(CameraFacebeautyDialog &panel, const char *name)
	{
		return panel.findChild<QSlider *>(name);
	}

	static std::vector<QAbstractButton *> Presets(CameraFacebeautyDialog &panel)
	{
		// Collected afresh on each call because the buttons come and go with the filter; pointers
		// from an earlier call must not be kept across a filter change.
		std::vector<QAbstractButton *> presets;
		for (QAbstractButton *button : panel.findChildren<QAbstractButton *>("filterImage"))
			presets.push_back(button);
		return presets;
	}

	// The grid row of each preset, counted per row.
	static std::map<int, int> RowsOf(CameraFacebeautyDialog &panel)
	{
		auto *grid = panel.findChild<QGridLayout *>("presetGrid");
		std::map<int, int> rows;
		for (int i = 0; i < grid->count(); ++i) {
			int row, column, rowSpan, columnSpan;
			grid->getItemPosition(i, &row, &column, &rowSpan, &columnSpan);
			// A row not seen before starts at 0, so ten looks in rows of three end as 3, 3, 3 and
			// 1 for rows 0 to 3.
			rows[row]++;
		}
		return rows;
	}

	static bool ControlsEnabled(CameraFacebeautyDialog &panel)
	{
		// True needs all five sliders and the reset button on; false means that at least one is
		// off.
		for (const char *name : {"blurSlider", "colorSlider", "redSlider", "sharpenSlider",
					 "filterLevelSlider"}) {
			if (!Slider(panel, name)->isEnabled())
				return false;
		}
		return panel.findChild<QPushButton *>("resetButton")->isEnabled();
	}

	static long long Setting(obs_source_t *filter, const char *key)
	{
		// Gives the stored value or, where the key was never set, the type's default; a reset that
		// erases keys therefore reads the same as one that writes the defaults.
		OBSDataAutoRelease settings = obs_source_get_settings(filter);
		return obs_data_get_int(settings, key);
	}
};

TEST_F(CameraFacebeautyTest, WithoutAFilterTheControlsAreOffAndThereAreNoPresets)
{
	obs_sceneitem_t *item = AddTestCamera();
	CameraFacebeautyDialog panel(nullptr, item);
	// Named in the desktop's window lists, though its strip holds tabs instead of a text.
	EXPECT_EQ(panel.windowTitle(), QTStr("FaceBeauty"));
	EXPECT_FALSE(OpenSwitch(panel)->isChecked());
	EXPECT_TRUE(OpenSwitch(panel)->isEnabled());
	EXPECT_FALSE(panel.findChild<QPushButton *>("resetButton")->isEnabled());
	EXPECT_FALSE(Slider(panel, "blurSlider")->isEnabled());
	EXPECT_TRUE(Presets(panel).empty());
}

TEST_F(CameraFacebeautyTest, TheSwitchComesBackWhenTheFilterCannotBeAdded)
{
	// Video filters do not fit this audio-only stand-in: the engine adds none.
	obs_sceneitem_t *item = AddSource(CameraListsSource::id, "Lists", nullptr);
	CameraFacebeautyDialog panel(nullptr, item);
	// A click flips the checkable button at once, so an add that yields no filter must be followed
	// by the panel setting it back.
	OpenSwitch(panel)->click();
	Drain();
	EXPECT_TRUE(OpenSwitch(panel)->isEnabled());
	EXPECT_FALSE(OpenSwitch(panel)->isChecked());
	EXPECT_EQ(panel.Filter(), nullptr);
}

TEST_F(CameraFacebeautyTest, NinePresetsFillThreeRowsAndATenthStartsAFourth)
{
	obs_sceneitem_t *item = AddTestCamera();
	CameraFacebeautyDialog panel(nullptr, item);
	for (int looks : {9, 10}) {
		SCOPED_TRACE(looks);
		lookCount = looks;
		OBSSourceAutoRelease filter =
		    obs_source_create_private(manyLooksFilter, "looks", nullptr);
		panel.SetFilter(filter);
		EXPECT_EQ(Presets(panel).size(), size_t(looks));
		const std::map<int, int> expected =
		    looks == 9 ? std::map<int, int>{{0, 3}, {1, 3}, {2, 3}}
			       : std::map<int, int>{{0, 3}, {1, 3}, {2, 3}, {3, 1}};
		EXPECT_EQ(RowsOf(panel), expected);
		// Entries outside the caption table work with an empty caption.
		EXPECT_TRUE(panel.findChild<QLabel *>("filterCaption")->text().isEmpty());
	}
	panel.SetFilter(nullptr);
	EXPECT_TRUE(Presets(panel).empty());
}

TEST_F(CameraFacebeautyTest, BeautyOnCameraBTakesItOffCameraAAndResetsAsPanel)
{
	ASSERT_TRUE(HasBeauty());
	obs_sceneitem_t *itemA = AddTestCamera("Camera A");
	obs_sceneitem_t *itemB = AddTestCamera("Camera B");
	obs_source_t *a = obs_sceneitem_get_source(itemA);
	obs_source_t *b = obs_sceneitem_get_source(itemB);
	CameraFacebeautyDialog panelA(nullptr, itemA);
	CameraFacebeautyDialog panelB(nullptr, itemB);

	OpenSwitch(panelA)->click();
	EXPECT_FALSE(OpenSwitch(panelA)->isEnabled()) << "until the source reports the filter";
	// Runs the queued report of the added filter; only then does the panel bind it and free its
	// switch.
	Drain();
	ASSERT_TRUE(panelA.Filter());
	EXPECT_TRUE(OpenSwitch(panelA)->isChecked());
	EXPECT_TRUE(OpenSwitch(panelA)->isEnabled());
	EXPECT_TRUE(ControlsEnabled(panelA));
	EXPECT_EQ(Presets(panelA).size(), 9u);
	EXPECT_EQ(RowsOf(panelA), (std::map<int, int>{{0, 3}, {1, 3}, {2, 3}}));

	// One camera at a time carries the beauty filter: turning it on for B removes it from A, and
	// panel A has to follow without being touched.
	OpenSwitch(panelB)->click();
	Drain();
	EXPECT_EQ(FilterIds(a), std::vector<std::string>{});
	EXPECT_EQ(FilterIds(b), std::vector<std::string>{beautyFilter});
	EXPECT_EQ(panelA.Filter(), nullptr);
	EXPECT_FALSE(OpenSwitch(panelA)->isChecked());
	EXPECT_TRUE(OpenSwitch(panelA)->isEnabled());
	EXPECT_FALSE(ControlsEnabled(panelA));
	EXPECT_TRUE(Presets(panelA).empty());
	EXPECT_TRUE(OpenSwitch(panelB)->isChecked());

	OpenSwitch(panelB)->click();
	// No Drain here: unlike an add, a removal shows at once.
	EXPECT_TRUE(FilterIds(b).empty());
	EXPECT_FALSE(OpenSwitch(panelB)->isChecked());
	EXPECT_TRUE(OpenSwitch(panelB)->isEnabled());
}

TEST_F(CameraFacebeautyTest, ACameraWithTheFilterOpensWithItsValuesAndSlidersWriteThem)
{
	ASSERT_TRUE(HasBeauty());
	obs_sceneitem_t *item = AddTestCamera();
	OBSDataAutoRelease settings = obs_data_create();
	obs_data_set_int(settings, "blur_level", 12);
	obs_data_set_int(settings, "sharpen", 99);
	obs_data_set_int(settings, "filter_level", 33);
	obs_data_set_string(settings, "filter_name", "cool");
	// Attached before the panel exists, so the panel must find it while it is being built rather
	// than through a later report.
	OBSSourceAutoRelease filter =
	    engine->AddSourceFilter(obs_sceneitem_get_source(item), beautyFilter, settings, false);
	ASSERT_TRUE(filter);

	CameraFacebeautyDialog panel(nullptr, item);
	EXPECT_TRUE(OpenSwitch(panel)->isChecked());
	EXPECT_EQ(Slider(panel, "blurSlider")->value(), 12);
	EXPECT_EQ(Slider(panel, "sharpenSlider")->value(), 99);
	EXPECT_EQ(Slider(panel, "filterLevelSlider")->value(), 33);
	EXPECT_EQ(panel.findChild<QLabel *>("sharpenValue")->text(), "99");
	EXPECT_EQ(Setting(filter, "blur_level"), 12) << "opening writes nothing";
	// Without the count, a grid with no checked preset would pass, as the check inside the loop
	// would never run.
	int checked = 0;
	for (QAbstractButton *preset : Presets(panel)) {
		if (preset->isChecked()) {
			++checked;
			EXPECT_EQ(preset->property("value").toString(), "cool");
		}
	}
	EXPECT_EQ(checked, 1);

	// setValue emits the change signal as a drag would, so it goes through the panel's own write
	// path.
	Slider(panel, "colorSlider")->setValue(64);
	EXPECT_EQ(Setting(filter, "color_level"), 64);
	EXPECT_EQ(panel.findChild<QLabel *>("colorValue")->text(), "64");
	Presets(panel).front()->click();
	OBSDataAutoRelease after = obs_source_get_settings(filter);
	EXPECT_STREQ(obs_data_get_string(after, "filter_name"),
		     Presets(panel).front()->property("value").toString().toUtf8().constData());
}

TEST_F(CameraFacebeautyTest, ResetWritesTheDefaultsAndChecksTheDefaultLook)
{
	ASSERT_TRUE(HasBeauty());
	obs_sceneitem_t *item = AddTestCamera();
	OBSDataAutoRelease settings = obs_data_create();
	obs_data_set_int(settings, "blur_level", 5);
	obs_data_set_string(settings, "filter_name", "grey");
	OBSSourceAutoRelease filter =
	    engine->AddSourceFilter(obs_sceneitem_get_source(item), beautyFilter, settings, false);
	CameraFacebeautyDialog panel(nullptr, item);
	// Asked from the filter type itself, so the expectations follow the module's defaults instead
	// of repeating them here.
	OBSDataAutoRelease defaults = obs_get_source_defaults(beautyFilter);

	panel.findChild<QPushButton *>("resetButton")->click();
	for (const char *key :
	     {"blur_level", "color_level", "red_level", "sharpen", "filter_level"})
		EXPECT_EQ(Setting(filter, key), obs_data_get_int(defaults, key)) << key;
	OBSDataAutoRelease after = obs_source_get_settings(filter);
	const char *look = obs_data_get_string(defaults, "filter_name");
	EXPECT_STREQ(obs_data_get_string(after, "filter_name"), look);
	// Checks both directions: the default look is checked and each other look is not. The look
	// pointer refers into defaults, which has to stay alive until here.
	for (QAbstractButton *preset : Presets(panel))
		EXPECT_EQ(preset->isChecked(), preset->property("value").toString() == look);
}

TEST_F(CameraFacebeautyTest, AFilterOfAnotherTypeChangesNothingInThePanel)
{
	ASSERT_TRUE(HasBeauty() && HasFilterType("chroma_key_filter"));
	obs_sceneitem_t *item = AddTestCamera();
	CameraFacebeautyDialog panel(nullptr, item);
	int finished = 0;
	// Counts a close of the panel, which neither the add nor the removal of a foreign filter may
	// cause.
	QObject::connect(&panel, &CameraFacebeautyDialog::finished, [&] { ++finished; });
	OBSSourceAutoRelease chroma = engine->AddSourceFilter(obs_sceneitem_get_source(item),
							      "chroma_key_filter", nullptr, false);
	Drain();
	engine->RemoveSourceFilter(obs_sceneitem_get_source(item), chroma);
	Drain();
	EXPECT_EQ(finished, 0);
	EXPECT_EQ(panel.Filter(), nullptr);
	EXPECT_FALSE(OpenSwitch(panel)->isChecked());
}

} // namespace
