/*
 * Checks which Qt mouse and key events become libobs hotkey combinations and which are left to the
 * widget. Most cases build an event and pass it through Translate, which packs the outputs of
 * HotkeyForEvent into a Result; the last one calls eventFilter on the real filter object. The
 * cases depend on main, which creates the QApplication and starts libobs on an X display before
 * any of them runs.
 */
#include "HotkeyEventFilter.h"
#include "OBSEventFilter.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

#include <obs.h>
#include <obs-nix-platform.h>
#include <X11/keysym.h>

#include <gtest/gtest.h>

// Xlib's own header defines macros (None, Bool) that clash with GoogleTest.
extern "C" {
struct _XDisplay;
_XDisplay *XOpenDisplay(const char *name);
int XCloseDisplay(_XDisplay *display);
}

#include <memory>

namespace {

// The other fields say something only when inject is true; the cases check no key for an event
// that is not injected.
struct Result {
	bool inject;
	obs_key_t key;
	uint32_t modifiers;
	bool pressed;
};

Result Translate(QObject *watched, QEvent &event)
{
	// Zeroed, so that an event HotkeyForEvent does not fill in reads as OBS_KEY_NONE without
	// modifiers.
	obs_key_combination_t combination{};
	bool pressed = false;
	bool inject = HotkeyForEvent(watched, &event, combination, pressed);
	return {inject, combination.key, combination.modifiers, pressed};
}

Result Mouse(QEvent::Type type, Qt::MouseButton button,
	     Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
	// Never shown: it only serves as a watched object that is not a dialog.
	QWidget widget;
	QMouseEvent event(type, QPointF(1, 1), button, button, modifiers);
	return Translate(&widget, event);
}

} // namespace

TEST(HotkeyEventFilter, MouseButtons)
{
	struct Case {
		Qt::MouseButton button;
		bool inject;
		obs_key_t key;
	} cases[] = {
		{Qt::LeftButton, false, OBS_KEY_NONE},
		{Qt::RightButton, false, OBS_KEY_NONE},
		{Qt::NoButton, false, OBS_KEY_NONE},
		{Qt::AllButtons, false, OBS_KEY_NONE},
		{Qt::MiddleButton, true, OBS_KEY_MOUSE3},
		{Qt::BackButton, true, OBS_KEY_MOUSE4},
		{Qt::ForwardButton, true, OBS_KEY_MOUSE5},
		{Qt::ExtraButton24, true, OBS_KEY_MOUSE27},
		{Qt::MouseButton(int(Qt::MiddleButton) | int(Qt::BackButton)), true, OBS_KEY_NONE},
	};
	// The mouse keys have to be numbered without gaps for the extra buttons to map by offset: from
	// MOUSE3 to MOUSE27 are 24 steps, and 435 + 24 = 459.
	EXPECT_EQ(int(OBS_KEY_MOUSE3), 435);
	EXPECT_EQ(int(OBS_KEY_MOUSE27), 459);
	for (const Case &c : cases) {
		Result r = Mouse(QEvent::MouseButtonPress, c.button);
		EXPECT_EQ(r.inject, c.inject) << int(c.button);
		if (c.inject) {
			EXPECT_EQ(r.key, c.key) << int(c.button);
			EXPECT_TRUE(r.pressed);
		}
	}
	// Releases are injected as well, with pressed false, so a hotkey gets both ends of a click.
	Result release = Mouse(QEvent::MouseButtonRelease, Qt::MiddleButton);
	EXPECT_TRUE(release.inject);
	EXPECT_FALSE(release.pressed);
}

TEST(HotkeyEventFilter, ModifiersAndOtherEvents)
{
	struct Case {
		Qt::KeyboardModifiers modifiers;
		uint32_t flags;
	} cases[] = {
		{Qt::ShiftModifier, INTERACT_SHIFT_KEY},
		{Qt::ControlModifier, INTERACT_CONTROL_KEY},
		{Qt::AltModifier, INTERACT_ALT_KEY},
		{Qt::MetaModifier, INTERACT_COMMAND_KEY},
		{Qt::ShiftModifier | Qt::AltModifier, INTERACT_SHIFT_KEY | INTERACT_ALT_KEY},
	};
	// Each flag is a bit of its own, so Shift with Alt is 2 | 8 = 10.
	EXPECT_EQ(INTERACT_SHIFT_KEY, 2);
	EXPECT_EQ(INTERACT_CONTROL_KEY, 4);
	EXPECT_EQ(INTERACT_ALT_KEY, 8);
	EXPECT_EQ(INTERACT_COMMAND_KEY, 128);
	for (const Case &c : cases)
		EXPECT_EQ(Mouse(QEvent::MouseButtonPress, Qt::MiddleButton, c.modifiers).modifiers,
			  c.flags);

	QWidget widget;
	// The button alone does not decide: a middle double click is not injected, though a middle
	// press is.
	QMouseEvent doubleClick(QEvent::MouseButtonDblClick, QPointF(1, 1), Qt::MiddleButton,
				Qt::MiddleButton, Qt::NoModifier);
	EXPECT_FALSE(Translate(&widget, doubleClick).inject);
	QMouseEvent move(QEvent::MouseMove, QPointF(2, 2), Qt::NoButton, Qt::NoButton,
			 Qt::NoModifier);
	EXPECT_FALSE(Translate(&widget, move).inject);
}

TEST(HotkeyEventFilter, Keys)
{
	QWidget widget;
	QDialog dialog;

	// The last three arguments are the native scan code, the native key (here an X11 keysym) and
	// the native modifiers.
	QKeyEvent ctrlA(QEvent::KeyPress, Qt::Key_A, Qt::ControlModifier, 38, XK_a, 0);
	Result r = Translate(&widget, ctrlA);
	EXPECT_TRUE(r.inject);
	EXPECT_EQ(r.key, OBS_KEY_A);
	EXPECT_EQ(r.modifiers, uint32_t(INTERACT_CONTROL_KEY));
	EXPECT_TRUE(r.pressed);

	// A modifier key on its own is injected without a key.
	QKeyEvent shift(QEvent::KeyRelease, Qt::Key_Shift, Qt::ShiftModifier, 50, XK_Shift_L, 0);
	r = Translate(&widget, shift);
	EXPECT_TRUE(r.inject);
	EXPECT_EQ(r.key, OBS_KEY_NONE);
	EXPECT_FALSE(r.pressed);

	// Dialogs keep Escape, Return and Enter presses for themselves.
	for (int key : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter}) {
		// This constructor leaves the native codes at 0, so only inject is checked and not the
		// key.
		QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
		EXPECT_FALSE(Translate(&dialog, press).inject) << key;
		QKeyEvent onWidget(QEvent::KeyPress, key, Qt::NoModifier);
		EXPECT_TRUE(Translate(&widget, onWidget).inject) << key;
	}
}

TEST(HotkeyEventFilter, FilterConsumesWhatItInjects)
{
	// The filter has no parent, so the caller owns it and Qt will not delete it a second time.
	std::unique_ptr<OBSEventFilter> filter(CreateHotkeyEventFilter());
	EXPECT_EQ(filter->parent(), nullptr);
	QWidget widget;
	widget.installEventFilter(filter.get());

	QMouseEvent middle(QEvent::MouseButtonPress, QPointF(1, 1), Qt::MiddleButton,
			   Qt::MiddleButton, Qt::NoModifier);
	// True tells Qt to stop here, so the widget never sees an injected event; false lets it
	// through.
	EXPECT_TRUE(filter->eventFilter(&widget, &middle));
	QMouseEvent left(QEvent::MouseButtonPress, QPointF(1, 1), Qt::LeftButton, Qt::LeftButton,
			 Qt::NoModifier);
	EXPECT_FALSE(filter->eventFilter(&widget, &left));
}

int main(int argc, char **argv)
{
	::testing::InitGoogleTest(&argc, argv);
	QApplication app(argc, argv);

	// Key translation and hotkey injection need a running libobs on the X display.
	_XDisplay *display = XOpenDisplay(nullptr);
	if (!display) {
		fprintf(stderr, "no X display\n");
		return 1;
	}
	// libobs takes up the platform and the display while starting, so both are set before
	// obs_startup.
	obs_set_nix_platform(OBS_NIX_PLATFORM_X11_EGL);
	obs_set_nix_platform_display(display);
	if (!obs_startup("en-US", nullptr, nullptr)) {
		fprintf(stderr, "libobs did not start\n");
		return 1;
	}
	int result = RUN_ALL_TESTS();
	// libobs uses the display until it has shut down, so the display is closed after it.
	obs_shutdown();
	XCloseDisplay(display);
	return result;
}
