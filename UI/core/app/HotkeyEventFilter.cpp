/*
 * Turns key and mouse-button events into libobs key combinations and injects them as hotkey
 * presses or releases. The filter's functor asks HotkeyForEvent, which takes the press state from
 * the event type and hands the event to KeyHotkey or MouseHotkey; both get their modifiers from
 * InteractionFlags. A false result at either step means that nothing is injected.
 */
#include "HotkeyEventFilter.h"
#include "OBSEventFilter.h"

#include <QDialog>
#include <QKeyEvent>
#include <QMouseEvent>

namespace {

uint32_t InteractionFlags(Qt::KeyboardModifiers modifiers)
{
	uint32_t flags = 0;
	if (modifiers & Qt::ShiftModifier)
		flags |= INTERACT_SHIFT_KEY;
	if (modifiers & Qt::ControlModifier)
		flags |= INTERACT_CONTROL_KEY;
	if (modifiers & Qt::AltModifier)
		flags |= INTERACT_ALT_KEY;
	if (modifiers & Qt::MetaModifier)
		flags |= INTERACT_COMMAND_KEY;
	return flags;
}

bool KeyHotkey(QObject *watched, QKeyEvent *event, obs_key_combination_t &combination)
{
	// In a dialog the presses of Escape, Return and Enter stay with the dialog, which closes or
	// confirms on them; their releases still become hotkey events.
	if (qobject_cast<QDialog *>(watched) && event->type() == QEvent::KeyPress) {
		switch (event->key()) {
		case Qt::Key_Escape:
		case Qt::Key_Return:
		case Qt::Key_Enter:
			return false;
		}
	}

	switch (event->key()) {
	case Qt::Key_Shift:
	case Qt::Key_Control:
	case Qt::Key_Meta:
	case Qt::Key_Alt:
		// Modifiers count only through the flags set below, so a modifier key by itself gives a
		// combination without a key.
		combination.key = OBS_KEY_NONE;
		break;
	default:
		combination.key = obs_key_from_virtual_key(int(event->nativeVirtualKey()));
	}
	combination.modifiers = InteractionFlags(event->modifiers());
	return true;
}

// The middle button is libobs's third mouse button; each extra button from the back
// button (bit 8) up to the last one (bit 0x4000000) takes the next key.
obs_key_t MouseButtonKey(Qt::MouseButton button)
{
	if (button == Qt::MiddleButton)
		return OBS_KEY_MOUSE3;
	uint32_t bits = uint32_t(button);
	// A value with several bits set must stop here: the single shifting bit below would never
	// equal it and the loop would not end.
	if (bits < Qt::BackButton || bits > Qt::ExtraButton24 || (bits & (bits - 1)))
		return OBS_KEY_NONE;
	int index = 0;
	// The forward button, 0x10, is one shift from 0x8: index 1, OBS_KEY_MOUSE5.
	for (uint32_t bit = Qt::BackButton; bit != bits; bit <<= 1)
		index++;
	return obs_key_t(OBS_KEY_MOUSE4 + index);
}

bool MouseHotkey(QMouseEvent *event, obs_key_combination_t &combination)
{
	// Left and right clicks never become hotkeys, so ordinary clicking in the window injects
	// nothing.
	switch (event->button()) {
	case Qt::NoButton:
	case Qt::LeftButton:
	case Qt::RightButton:
	case Qt::AllButtons:
		return false;
	default:
		break;
	}
	combination.key = MouseButtonKey(event->button());
	combination.modifiers = InteractionFlags(event->modifiers());
	return true;
}

} // namespace

bool HotkeyForEvent(QObject *watched, QEvent *event, obs_key_combination_t &combination,
		    bool &pressed)
{
	combination = {};
	switch (event->type()) {
	case QEvent::KeyPress:
	case QEvent::KeyRelease:
		pressed = event->type() == QEvent::KeyPress;
		return KeyHotkey(watched, static_cast<QKeyEvent *>(event), combination);
	case QEvent::MouseButtonPress:
	case QEvent::MouseButtonRelease:
		pressed = event->type() == QEvent::MouseButtonPress;
		return MouseHotkey(static_cast<QMouseEvent *>(event), combination);
	default:
		return false;
	}
}

OBSEventFilter *CreateHotkeyEventFilter()
{
	return new OBSEventFilter([](QObject *watched, QEvent *event) {
		// Windows such as the message box of a second start open before libobs runs;
		// its key mapping needs the running core.
		if (!obs_initialized())
			return false;
		obs_key_combination_t combination;
		bool pressed = false;
		if (!HotkeyForEvent(watched, event, combination, pressed))
			return false;
		obs_hotkey_inject_event(combination, pressed);
		return true;
	});
}
