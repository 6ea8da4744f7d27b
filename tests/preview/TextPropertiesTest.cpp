/*
 * Drives the text panel's widgets against a text source and reads the stored settings back to see
 * what the panel wrote. A test builds a scene item with AddText, opens a panel on its source with
 * Open, then finds the child widgets by object name and clicks, types or sets them. Text, colour,
 * outline, vertical and font are read from the source itself, while scroll speed and opacity are
 * read from filters attached to it. The last test needs no panel and checks the font flag bits
 * alone.
 */
#include "PropertyPanelFixture.h"
#include "EventLoopWait.h"
#include "TextProperties.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QTimer>

#include <string>

namespace
{

class TextPropertiesTest : public PropertyPanelFixture
{
protected:
	// The colour is a long long because an alpha byte of 0xFF puts the value above the range of a
	// signed 32-bit int.
	OBSSceneItem AddText(long long colour, const char *text = "Hello")
	{
		OBSDataAutoRelease settings = obs_data_create();
		obs_data_set_string(settings, "text", text);
		obs_data_set_int(settings, "color", colour);
		return AddItem("text_gdiplus", "Caption", settings);
	}

	TextProperties *Open(obs_sceneitem_t *item)
	{
		// obs_sceneitem_get_source lends its pointer without adding a reference, so the OBSSource
		// made here holds one of its own for the call.
		return OpenPanel<TextProperties>(OBSSource(obs_sceneitem_get_source(item)));
	}

	// The characters from obs_data_get_json belong to the data object, so they are copied into a
	// string that outlives it.
	static std::string Json(obs_source_t *source)
	{
		return obs_data_get_json(Settings(source));
	}
};

TEST_F(TextPropertiesTest, StoredColourSelectsItsRowAndOpeningWritesNothing)
{
	struct Case {
		long long colour;
		int row;
	};
	// The whole 32-bit value has to match: 0x803643F4 differs from row 1 only in its alpha, 0x80
	// against 0xFF, and so gives -1, Qt's index for no selection.
	const Case cases[] = {
	    {0xFFFFFFFF, 0},
	    {0xFF3643F4, 1},
	    {0xFFB0279C, 2},
	    {0xFFF4A903, 3},
	    {0xFF50AF4C, 4},
	    {0xFF0098FF, 5},
	    {0xFF000000, 6},
	    // A colour of its own, or a listed one with another alpha, is no row.
	    {0xFF123456, -1},
	    {0x803643F4, -1},
	};
	for (const Case &c : cases) {
		OBSSceneItem item = AddText(c.colour);
		obs_source_t *source = obs_sceneitem_get_source(item);
		const std::string before = Json(source);
		TextProperties *panel = Open(item);
		EXPECT_EQ(panel->findChild<QComboBox *>("colorComboBox")->currentIndex(), c.row)
		    << std::hex << c.colour;
		// Comparing the whole JSON catches a write to any key on opening, not just to the colour.
		EXPECT_EQ(Json(source), before) << std::hex << c.colour;
		EXPECT_EQ(obs_data_get_int(Settings(source), "color"), c.colour);
		// The panel goes before its item, so the next case starts without either.
		delete panel;
		obs_sceneitem_remove(item);
	}
}

TEST_F(TextPropertiesTest, ChoosingAColourWritesItWithFullAlpha)
{
	// This colour has no row, so the index starts at -1 and both choices below change it. A
	// QComboBox emits no index change when the same row is set again.
	OBSSceneItem item = AddText(0xFF123456);
	obs_source_t *source = obs_sceneitem_get_source(item);
	TextProperties *panel = Open(item);
	auto *colours = panel->findChild<QComboBox *>("colorComboBox");
	colours->setCurrentIndex(1);
	EXPECT_EQ(obs_data_get_int(Settings(source), "color"), 0xFF3643F4);
	colours->setCurrentIndex(0);
	EXPECT_EQ(obs_data_get_int(Settings(source), "color"), 0xFFFFFFFF);
}

TEST_F(TextPropertiesTest, TypingWritesTheTextOutlineAndVerticalFollowTheirBoxes)
{
	OBSSceneItem item = AddText(0xFFFFFFFF, "");
	obs_source_t *source = obs_sceneitem_get_source(item);
	TextProperties *panel = Open(item);
	auto *edit = panel->findChild<QPlainTextEdit *>("textPlain");
	edit->setFocus();
	// Typed key by key, as a keyboard with these letters sends them.
	for (const QChar letter : QString::fromUtf8("Grüße")) {
		// The key code is 0 and the letter travels as the event's text, which is what the edit
		// inserts. sendEvent returns after delivery, so the setting can be read right after the
		// loop.
		QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(letter));
		QApplication::sendEvent(edit, &press);
	}
	EXPECT_STREQ(obs_data_get_string(Settings(source), "text"), "Grüße");

	QTest::mouseClick(panel->findChild<QCheckBox *>("outLineCheckBox"), Qt::LeftButton);
	EXPECT_TRUE(obs_data_get_bool(Settings(source), "outline"));
	QTest::mouseClick(panel->findChild<QCheckBox *>("verticalCheckBox"), Qt::LeftButton);
	EXPECT_TRUE(obs_data_get_bool(Settings(source), "vertical"));
	QTest::mouseClick(panel->findChild<QCheckBox *>("outLineCheckBox"), Qt::LeftButton);
	EXPECT_FALSE(obs_data_get_bool(Settings(source), "outline"));
}

TEST_F(TextPropertiesTest, StoredSpeedSelectsItsRowAndTheDirectionPicksTheAxis)
{
	OBSSceneItem item = AddText(0xFFFFFFFF);
	obs_source_t *source = obs_sceneitem_get_source(item);
	// The filter is attached before the panel opens, so the panel finds a stored speed to show.
	OBSSource scroll = AddFilter(source, "scroll_filter");
	OBSDataAutoRelease stored = obs_data_create();
	obs_data_set_int(stored, "speed_x", 0);
	obs_data_set_int(stored, "speed_y", 32);
	obs_source_update(scroll, stored);

	TextProperties *panel = Open(item);
	auto *speeds = panel->findChild<QComboBox *>("rollspeedComboBox");
	ASSERT_EQ(speeds->count(), 6);
	// The rows checked here step by 16: row 2 is 32, row 3 is 48 and row 5 is 80. The speed is
	// found although it sits on the y axis while the text is horizontal.
	EXPECT_EQ(speeds->currentIndex(), 2);
	EXPECT_EQ(obs_data_get_int(Settings(scroll), "speed_y"), 32);

	// The speed is on the vertical axis already, so turning the text must leave 32 there and not
	// swap it with the 0 of x.
	QTest::mouseClick(panel->findChild<QCheckBox *>("verticalCheckBox"), Qt::LeftButton);
	EXPECT_EQ(obs_data_get_int(Settings(scroll), "speed_y"), 32);
	EXPECT_EQ(obs_data_get_int(Settings(scroll), "speed_x"), 0);
	speeds->setCurrentIndex(3);
	EXPECT_EQ(obs_data_get_int(Settings(scroll), "speed_y"), 48);
	EXPECT_EQ(obs_data_get_int(Settings(scroll), "speed_x"), 0);

	QTest::mouseClick(panel->findChild<QCheckBox *>("verticalCheckBox"), Qt::LeftButton);
	// With the text horizontal again, a chosen speed goes to x and y is cleared, so the text does
	// not scroll diagonally.
	speeds->setCurrentIndex(5);
	EXPECT_EQ(obs_data_get_int(Settings(scroll), "speed_x"), 80);
	EXPECT_EQ(obs_data_get_int(Settings(scroll), "speed_y"), 0);
}

// Text turned vertical scrolls along its new lines: its speed moves to the vertical axis,
// and back when it turns horizontal again, also a speed no row lists.
TEST_F(TextPropertiesTest, TurningTheTextMovesItsSpeedToTheOtherAxis)
{
	// 48 is a listed speed (row 3), but 20 falls between the rows for 16 and 32. It survives the
	// turn only if the stored value is moved, not the list's selection.
	for (double speed : {48.0, 20.0}) {
		OBSSceneItem item = AddText(0xFFFFFFFF);
		obs_source_t *source = obs_sceneitem_get_source(item);
		OBSSource scroll = AddFilter(source, "scroll_filter");
		OBSDataAutoRelease stored = obs_data_create();
		obs_data_set_double(stored, "speed_x", speed);
		obs_data_set_double(stored, "speed_y", 0.0);
		obs_source_update(scroll, stored);

		TextProperties *panel = Open(item);
		auto *vertical = panel->findChild<QCheckBox *>("verticalCheckBox");
		QTest::mouseClick(vertical, Qt::LeftButton);
		EXPECT_TRUE(obs_data_get_bool(Settings(source), "vertical"));
		EXPECT_EQ(obs_data_get_double(Settings(scroll), "speed_y"), speed);
		EXPECT_EQ(obs_data_get_double(Settings(scroll), "speed_x"), 0.0);
		QTest::mouseClick(vertical, Qt::LeftButton);
		EXPECT_FALSE(obs_data_get_bool(Settings(source), "vertical"));
		EXPECT_EQ(obs_data_get_double(Settings(scroll), "speed_x"), speed);
		EXPECT_EQ(obs_data_get_double(Settings(scroll), "speed_y"), 0.0);
	}
}

TEST_F(TextPropertiesTest, OpacityFollowsTheColourFilterAddedBeforeOrAfterOpening)
{
	OBSSceneItem item = AddText(0xFFFFFFFF);
	obs_source_t *source = obs_sceneitem_get_source(item);
	// Opened without a colour filter, the panel has no opacity to edit, so the slider starts
	// disabled.
	TextProperties *panel = Open(item);
	auto *slider = panel->findChild<QSlider *>("opacitySlider");
	auto *label = panel->findChild<QLabel *>("opacityLabel");
	EXPECT_FALSE(slider->isEnabled());
	// Room for the widest value keeps the label from growing as the digits change.
	EXPECT_GE(label->minimumWidth(), label->fontMetrics().horizontalAdvance("100%"));

	OBSSource colour = AddFilter(source, "color_filter");
	// The event loop runs while waiting, so the panel may also learn of the new filter through a
	// queued call.
	ASSERT_TRUE(ProcessEventsUntil([&] { return slider->isEnabled(); }));
	EXPECT_EQ(slider->minimum(), 0);
	EXPECT_EQ(slider->maximum(), 100);
	// The expected value is read from the filter, so the test does not depend on its default
	// opacity.
	EXPECT_EQ(slider->value(), int(obs_data_get_int(Settings(colour), "opacity")));
	EXPECT_EQ(label->text(), QString("%1%").arg(slider->value()));

	slider->setValue(40);
	EXPECT_EQ(obs_data_get_int(Settings(colour), "opacity"), 40);
	EXPECT_EQ(label->text(), "40%");

	// A panel opened on a source that has the filter already shows its value.
	TextProperties *second = Open(item);
	EXPECT_EQ(second->findChild<QSlider *>("opacitySlider")->value(), 40);
}

TEST_F(TextPropertiesTest, TheFontDialogWritesFaceSizeAndFlags)
{
	OBSSceneItem item = AddText(0xFFFFFFFF);
	obs_source_t *source = obs_sceneitem_get_source(item);
	TextProperties *panel = Open(item);

	// on_fontButton_clicked blocks while its dialog is open, so the answer is queued beforehand
	// and the zero timer fires inside the dialog's own event loop. The font is captured by value
	// because the timer runs after this lambda has returned.
	auto answer = [](bool accept, const QFont &font) {
		QTimer::singleShot(0, [accept, font]() {
			auto *dialog =
			    qobject_cast<QFontDialog *>(QApplication::activeModalWidget());
			ASSERT_NE(dialog, nullptr);
			EXPECT_NE(dialog->findChild<QPushButton *>("Ok"), nullptr);
			dialog->setCurrentFont(font);
			accept ? dialog->accept() : dialog->reject();
		});
	};
	QFont chosen("DejaVu Sans", 40);
	chosen.setBold(true);
	chosen.setUnderline(true);

	const std::string before = obs_data_get_json(Settings(source));
	// Cancelling comes first, while the settings are still untouched: it must return false and
	// write nothing, even though the dialog's font was changed.
	answer(false, chosen);
	EXPECT_FALSE(panel->on_fontButton_clicked());
	EXPECT_EQ(obs_data_get_json(Settings(source)), before);

	answer(true, chosen);
	EXPECT_TRUE(panel->on_fontButton_clicked());
	OBSDataAutoRelease font = obs_data_get_obj(Settings(source), "font");
	// Bold is 1 and underline is 4, which makes 5.
	EXPECT_EQ(obs_data_get_int(font, "flags"), 5);
	EXPECT_EQ(obs_data_get_int(font, "size"), 40);
	EXPECT_STREQ(obs_data_get_string(font, "face"), "DejaVu Sans");
	EXPECT_EQ(panel->findChild<QPushButton *>("fontButton")->text(), "DejaVu Sans");
}

TEST(TextFontFlags, EachStyleHasItsBit)
{
	QFont font;
	EXPECT_EQ(TextProperties::FontFlags(font), 0);
	font.setBold(true);
	font.setUnderline(true);
	EXPECT_EQ(TextProperties::FontFlags(font), 5);
	font.setItalic(true);
	font.setStrikeOut(true);
	EXPECT_EQ(TextProperties::FontFlags(font), 15);
	font.setBold(false);
	// Oblique counts as italic, as QFont::italic() is true for both. Without bold, 2 + 4 + 8
	// leaves 14.
	font.setStyle(QFont::StyleOblique);
	EXPECT_EQ(TextProperties::FontFlags(font), 14);
}

} // namespace
