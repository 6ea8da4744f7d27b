#include "AudioWorker.h"
#include "PulseDevices.h"
#include "SourceKinds.h"

#include <obs-module.h>

#include <cstring>
#include <memory>

namespace
{

// type_data of the two kinds: false for the microphone, true for desktop audio.
bool IsDesktop(void *typeData)
{
	return typeData != nullptr;
}

const char *AudioName(void *typeData)
{
	return obs_module_text(IsDesktop(typeData) ? "AudioOutput" : "AudioInput");
}

void *AudioCreate(obs_data_t *settings, obs_source_t *source)
{
	bool desktop = strcmp(obs_source_get_id(source), "pulse_output_capture") == 0;
	auto *worker = new AudioWorker(source, desktop);
	worker->SetDevice(obs_data_get_string(settings, "device_id"));
	return worker;
}

void AudioDestroy(void *data)
{
	delete static_cast<AudioWorker *>(data);
}

void AudioUpdate(void *data, obs_data_t *settings)
{
	static_cast<AudioWorker *>(data)->SetDevice(obs_data_get_string(settings, "device_id"));
}

// "Default" first, then the server's devices; "Test Audio" alone when no server runs.
// "Default" is disabled while the server has nothing it would record (no source, or for
// desktop audio no sink): chosen, it records silence.
obs_properties_t *AudioProperties(void *, void *typeData)
{
	obs_properties_t *props = obs_properties_create();
	obs_property_t *list = obs_properties_add_list(props, "device_id", obs_module_text("Device"),
						       OBS_COMBO_TYPE_LIST, OBS_COMBO_FORMAT_STRING);
	AudioDeviceList devices = ListAudioDevices(IsDesktop(typeData));
	if (!devices.serverRunning) {
		obs_property_list_add_string(list, obs_module_text("TestAudio"), kTestAudioDevice);
		return props;
	}
	const size_t defaultItem =
		obs_property_list_add_string(list, obs_module_text("Default"), kDefaultAudioDevice);
	obs_property_list_item_disable(list, defaultItem, !devices.defaultPresent);
	for (const AudioDevice &device : devices.devices)
		obs_property_list_add_string(list, device.name.c_str(), device.id.c_str());
	return props;
}

void AudioDefaults(obs_data_t *settings)
{
	obs_data_set_default_string(settings, "device_id", kDefaultAudioDevice);
}

void Register(const char *id, bool desktop)
{
	obs_source_info info = {};
	info.id = id;
	info.type = OBS_SOURCE_TYPE_INPUT;
	info.output_flags = OBS_SOURCE_AUDIO | OBS_SOURCE_DO_NOT_DUPLICATE;
	info.icon_type = desktop ? OBS_ICON_TYPE_AUDIO_OUTPUT : OBS_ICON_TYPE_AUDIO_INPUT;
	info.type_data = desktop ? reinterpret_cast<void *>(1) : nullptr;
	info.get_name = AudioName;
	info.create = AudioCreate;
	info.destroy = AudioDestroy;
	info.update = AudioUpdate;
	info.get_defaults = AudioDefaults;
	info.get_properties2 = AudioProperties;
	obs_register_source(&info);
}

} // namespace

void RegisterAudioCaptureSources()
{
	Register("pulse_input_capture", false);
	Register("pulse_output_capture", true);
}
