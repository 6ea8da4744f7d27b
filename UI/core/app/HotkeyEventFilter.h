#pragma once

#include <obs.h>

class OBSEventFilter;
class QEvent;
class QObject;

// A new parentless filter that turns key and mouse-button events into libobs hotkey
// events; windows install it on themselves so hotkeys work while they have the focus.
OBSEventFilter *CreateHotkeyEventFilter();

// The hotkey that an event stands for. False when the event passes on untouched;
// true with the combination and whether it is a press when it is to be injected.
bool HotkeyForEvent(QObject *watched, QEvent *event, obs_key_combination_t &combination,
		    bool &pressed);
