#pragma once

#include <QString>

#include <obs.hpp>

class QComboBox;
class QWidget;
class SourcePanelHost;

// What the device dialog's pages share. GUI thread.

// Fills the combo from the source's list property of that name: each item with a name,
// its value as data (integer, double or text by the list's format); the item matching the
// source's current setting is selected, else the first. False when the list is empty.
bool FillComboFromListProperty(QComboBox *combo, obs_source_t *source, const char *name);

// The combo entry's data (text; empty for the "no device" entry) becomes the source's
// "device_id"; the host is asked to save the scenes.
void ApplyDeviceChoice(obs_source_t *source, const QComboBox *combo, int index,
		       SourcePanelHost *host);

// A file the device pages ship beside the program (never looked up from the working
// directory).
QString DeviceDataFile(const char *name);

// The help pop-up under a page's error button, its right edge on the button's.
void ShowDeviceErrorTip(QWidget *button, const char *textKey);

// The main window as the pages ask it, when it is one that answers (else null).
SourcePanelHost *DeviceSettingsHost();

// The scene item of the named source in the host's current scene; null when absent.
OBSSceneItem FindCurrentSceneItem(SourcePanelHost *host, const char *sourceName);
