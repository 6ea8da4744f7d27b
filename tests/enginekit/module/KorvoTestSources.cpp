// A libobs module for the engine's tests: a solid colour source, a camera that lists two
// devices, and an output that starts and stops on threads of its own. Its ids all begin
// with "korvo_test_", so it never stands in for a real source.
#include <obs-module.h>
#include <graphics/graphics.h>
#include <graphics/vec4.h>

#include <thread>

// Supplies the entry points libobs looks up in a module's library; obs_module_load below is the
// one written by hand.
OBS_DECLARE_MODULE()

namespace
{

// State of one solid source, allocated in SolidCreate and freed by the destroy callback. Its rgb
// holds red in the high byte, as 0xRRGGBB; the initial values last only until SolidCreate calls
// SolidUpdate.
struct Solid {
	uint32_t rgb = 0;
	uint32_t width = 64;
	uint32_t height = 64;
};

// Runs at creation and again on each settings change, replacing all three fields. A size absent
// from the settings falls back to 64 through SolidDefaults; a colour has no default there and
// reads as 0, which draws opaque black.
void SolidUpdate(void *data, obs_data_t *settings)
{
	auto *solid = static_cast<Solid *>(data);
	solid->rgb = uint32_t(obs_data_get_int(settings, "color"));
	solid->width = uint32_t(obs_data_get_int(settings, "width"));
	solid->height = uint32_t(obs_data_get_int(settings, "height"));
}

void SolidDefaults(obs_data_t *settings)
{
	obs_data_set_default_int(settings, "width", 64);
	obs_data_set_default_int(settings, "height", 64);
}

void *SolidCreate(obs_data_t *settings, obs_source_t *)
{
	auto *solid = new Solid;
	SolidUpdate(solid, settings);
	return solid;
}

void SolidRender(void *data, gs_effect_t *)
{
	auto *solid = static_cast<Solid *>(data);
	gs_effect_t *effect = obs_get_base_effect(OBS_EFFECT_SOLID);
	// vec4_from_rgba takes red from the lowest byte, so red and blue swap places and alpha is
	// forced to full. For example 0x102030 becomes 0xFF302010.
	uint32_t abgr = 0xFF000000 | ((solid->rgb & 0xFF) << 16) | (solid->rgb & 0xFF00) |
			((solid->rgb >> 16) & 0xFF);
	vec4 colour;
	vec4_from_rgba(&colour, abgr);
	gs_effect_set_vec4(gs_effect_get_param_by_name(effect, "color"), &colour);
	// The loop begins and ends each pass of the technique. With a null texture there is no size to
	// take over, so the sprite needs the width and height given.
	while (gs_effect_loop(effect, "Solid"))
		gs_draw_sprite(nullptr, 0, solid->width, solid->height);
}

void RegisterSolid()
{
	obs_source_info info = {};
	info.id = "korvo_test_solid";
	info.type = OBS_SOURCE_TYPE_INPUT;
	// Custom draw makes libobs call SolidRender without an effect of its own active, which is why
	// that function may ignore its effect argument and loop over the solid effect itself.
	info.output_flags = OBS_SOURCE_VIDEO | OBS_SOURCE_CUSTOM_DRAW;
	info.get_name = [](void *) { return "Test Solid"; };
	info.create = SolidCreate;
	info.destroy = [](void *data) { delete static_cast<Solid *>(data); };
	info.update = SolidUpdate;
	info.get_defaults = SolidDefaults;
	info.get_width = [](void *data) { return static_cast<Solid *>(data)->width; };
	info.get_height = [](void *data) { return static_cast<Solid *>(data)->height; };
	info.video_render = SolidRender;
	obs_register_source(&info);
}

obs_properties_t *CameraProperties(void *)
{
	obs_properties_t *properties = obs_properties_create();
	obs_property_t *list = obs_properties_add_list(
	    properties, "video_device_id", "Device", OBS_COMBO_TYPE_LIST, OBS_COMBO_FORMAT_STRING);
	// The first string is the label shown, the second the value stored under "video_device_id".
	obs_property_list_add_string(list, "Test Camera", "test-camera-0");
	obs_property_list_add_string(list, "Second Camera", "test-camera-1");
	return properties;
}

void RegisterCamera()
{
	obs_source_info info = {};
	info.id = "korvo_test_camera";
	info.type = OBS_SOURCE_TYPE_INPUT;
	info.output_flags = OBS_SOURCE_VIDEO;
	info.get_name = [](void *) { return "Test Camera"; };
	// The int carries no state: a null return would count as a failed creation to libobs.
	info.create = [](obs_data_t *, obs_source_t *) -> void * { return new int(0); };
	info.destroy = [](void *data) { delete static_cast<int *>(data); };
	info.get_properties = CameraProperties;
	info.get_width = [](void *) { return 160u; };
	info.get_height = [](void *) { return 120u; };
	obs_register_source(&info);
}

// Starts and stops on threads of its own, as an encoder output does.
struct Output {
	obs_output_t *output;
	std::thread worker;

	// Waits for the previous work before starting the next, so a stop cannot overtake the start
	// before it. The join is also required because assigning to a joinable std::thread ends the
	// process. The work is a plain function pointer, so lambdas passed here cannot capture.
	void Run(void (*work)(obs_output_t *))
	{
		if (worker.joinable())
			worker.join();
		worker = std::thread(work, output);
	}
};

void RegisterOutput()
{
	obs_output_info info = {};
	info.id = "korvo_test_output";
	info.flags = OBS_OUTPUT_AV;
	info.get_name = [](void *) { return "Test Output"; };
	info.create = [](obs_data_t *, obs_output_t *output) -> void * {
		return new Output{output, {}};
	};
	info.destroy = [](void *data) {
		auto *output = static_cast<Output *>(data);
		// The worker uses the output pointer, and destroying a joinable std::thread ends the
		// process, so it must finish before the delete.
		if (output->worker.joinable())
			output->worker.join();
		delete output;
	};
	info.start = [](void *data) {
		static_cast<Output *>(data)->Run(
		    [](obs_output_t *output) { obs_output_begin_data_capture(output, 0); });
		// True says only that the worker was launched; capture begins later, on that thread.
		return true;
	};
	info.stop = [](void *data, uint64_t) {
		static_cast<Output *>(data)->Run(
		    [](obs_output_t *output) { obs_output_end_data_capture(output); });
	};
	// An output that takes unencoded video and audio must have these callbacks to be registered;
	// the frames are dropped.
	info.raw_video = [](void *, video_data *) {};
	info.raw_audio = [](void *, audio_data *) {};
	obs_register_output(&info);
}

} // namespace

bool obs_module_load()
{
	RegisterSolid();
	RegisterCamera();
	RegisterOutput();
	return true;
}
