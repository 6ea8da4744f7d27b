#include "InputVolumeControl.h"
#include "AudioBarPopup.h"
#include "AudioCalls.h"
#include "InputVolumeButton.h"
#include "OBSApp.h"
#include "ViewTips.h"
#include "VolumeFaderControl.h"

#include <QVBoxLayout>

#include <enginekit/EngineSourceIds.h>
#include <enginekit/LiveCoreEngine.h>

#include <cstring>

namespace
{

// Told once a run: the host hears of it at the first window, not at every rebuild.
bool noDeviceTold = false;

// Our PulseAudio microphone lists "Test Audio" alone when no sound server runs, and a
// disabled "Default" with nothing past it when the server has no source: either way it
// records silence. An enabled "Default" is a device even alone: the server's default
// source may be a sink's monitor, which is what a microphone hears in a null-sink setup.
bool FindsNoSoundDevice(obs_source_t *microphone)
{
	if (!microphone ||
	    std::strcmp(obs_source_get_id(microphone), EngineSourceIds::Microphone) != 0)
		return false;
	obs_properties_t *properties = obs_source_properties(microphone);
	obs_property_t *list = obs_properties_get(properties, "device_id");
	bool found = false;
	for (size_t i = 0; list && i < obs_property_list_item_count(list); ++i) {
		const char *id = obs_property_list_item_string(list, i);
		if (id && std::strcmp(id, "test_audio") != 0 &&
		    !obs_property_list_item_disabled(list, i))
			found = true;
	}
	obs_properties_destroy(properties);
	return !found;
}

} // namespace

InputVolumeControl::InputVolumeControl(QWidget *parent)
    : QWidget(parent), source(GetOutputChannelSource(ChannelMicrophone))
{
	popup = AudioBarPopup::CreateFaderPopup(source, this);

	button = new InputVolumeButton(source, this);
	button->SetRoundBackground(true);
	button->setFixedSize(38, 38);
	auto *layout = new QVBoxLayout(this);
	layout->setContentsMargins(0, 0, 0, 0);
	layout->addWidget(button);

	popupFilter = new AudioBarPopup(this, button, popup);

	if (!noDeviceTold && FindsNoSoundDevice(source)) {
		noDeviceTold = true;
		blog(LOG_WARNING, "[audio]: no sound device found; the microphone records silence");
		ShowViewTip(this, QTStr("NoSoundDevice"), TipWarning, 6);
	}
}

InputVolumeControl::~InputVolumeControl()
{
	delete popupFilter;
	delete popup;
	delete button;
}
