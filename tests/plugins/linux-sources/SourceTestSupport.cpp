/*
 * Shared helpers for the source tests: polling for a condition, short forms of libobs calls, a
 * scene that owns its sources, and colour checks on captured frames. A TestScene occupies output
 * channel 0 while it lives, so a second one alive at the same time would displace it. Tests add
 * sources, poll with WaitUntil, then pass a frame through AverageColour and Near.
 */
#include "SourceTestSupport.h"

#include "ObsTestRuntime.h"

#include <QImage>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <thread>

bool WaitUntil(const std::function<bool()> &done, std::chrono::milliseconds timeout)
{
	auto deadline = std::chrono::steady_clock::now() + timeout;
	// The condition is tested before the clock, so it runs at least once even with a timeout of
	// zero.
	while (!done()) {
		if (std::chrono::steady_clock::now() >= deadline)
			return false;
		std::this_thread::sleep_for(std::chrono::milliseconds(20));
	}
	return true;
}

long long ProcInt(obs_source_t *source, const char *procedure, const char *out)
{
	calldata_t cd = {};
	proc_handler_call(obs_source_get_proc_handler(source), procedure, &cd);
	// Gives 0 when the procedure set no such value, which callers cannot tell from a real 0.
	long long value = calldata_int(&cd, out);
	calldata_free(&cd);
	return value;
}

void UpdateInt(obs_source_t *source, const char *key, long long value)
{
	obs_data_t *settings = obs_data_create();
	obs_data_set_int(settings, key, value);
	// The update is merged into the source's settings, so keys other than this one keep their
	// values.
	obs_source_update(source, settings);
	obs_data_release(settings);
}

std::vector<ListEntry> ListEntries(obs_property_t *list)
{
	std::vector<ListEntry> entries;
	if (!list)
		return entries;
	obs_combo_format format = obs_property_list_format(list);
	for (size_t i = 0; i < obs_property_list_item_count(list); ++i) {
		ListEntry entry;
		entry.name = obs_property_list_item_name(list, i);
		if (format == OBS_COMBO_FORMAT_INT)
			entry.value = std::to_string(obs_property_list_item_int(list, i));
		else if (format == OBS_COMBO_FORMAT_STRING)
			entry.value = obs_property_list_item_string(list, i);
		entries.push_back(entry);
	}
	return entries;
}

std::vector<std::string> PropertyNames(obs_properties_t *props)
{
	std::vector<std::string> names;
	for (obs_property_t *p = obs_properties_first(props); p; obs_property_next(&p))
		names.push_back(obs_property_name(p));
	return names;
}

TestScene::TestScene() : scene(obs_scene_create("linux-sources test scene"))
{
	obs_set_output_source(0, obs_scene_get_source(scene));
}

TestScene::~TestScene()
{
	// The channel holds its own reference to the scene and has to let go first; the sources'
	// creation references are dropped last.
	obs_set_output_source(0, nullptr);
	obs_scene_release(scene);
	for (obs_source_t *source : sources)
		obs_source_release(source);
}

obs_source_t *TestScene::Add(const char *kind, obs_data_t *settings, float x, float y)
{
	// The running number keeps names apart when one kind is added twice.
	std::string name = std::string(kind) + " " + std::to_string(sources.size());
	obs_source_t *source = obs_source_create(kind, name.c_str(), settings, nullptr);
	if (!source)
		return nullptr;
	// The reference stays with the scene object, so callers must not release the returned pointer.
	sources.push_back(source);
	obs_sceneitem_t *item = obs_scene_add(scene, source);
	vec2 position = {};
	vec2_set(&position, x, y);
	obs_sceneitem_set_pos(item, &position);
	return source;
}

obs_sceneitem_t *TestScene::ItemOf(obs_source_t *source)
{
	return obs_scene_sceneitem_from_source(scene, source);
}

Rgb AverageColour(const CanvasFrame &frame, uint32_t x, uint32_t y, uint32_t width, uint32_t height)
{
	Rgb sum;
	double count = 0;
	// Parts outside the frame are left out of sum and count alike, so clipping does not darken the
	// average.
	for (uint32_t j = y; j < y + height && j < frame.height; ++j) {
		for (uint32_t i = x; i < x + width && i < frame.width; ++i) {
			const uint8_t *p = frame.Pixel(i, j);
			sum.r += p[0];
			sum.g += p[1];
			sum.b += p[2];
			++count;
		}
	}
	if (count > 0) {
		sum.r /= count;
		sum.g /= count;
		sum.b /= count;
	}
	return sum;
}

bool Near(const Rgb &c, uint32_t rgb, double tolerance)
{
	// Each channel must pass by itself: 0x4A is 74, so a tolerance of 16 accepts 58 to 90.
	return std::fabs(c.r - ((rgb >> 16) & 0xFF)) <= tolerance && std::fabs(c.g - ((rgb >> 8) & 0xFF)) <= tolerance &&
	       std::fabs(c.b - (rgb & 0xFF)) <= tolerance;
}

std::string SaveArtefact(const CanvasFrame &frame, const std::string &name)
{
	const char *binary = getenv("KORVO_BINARY_DIR");
	std::filesystem::path folder = std::filesystem::path(binary ? binary : ".") / "artefacts";
	std::filesystem::create_directories(folder);
	std::string path = (folder / (name + ".png")).string();
	// QImage uses the frame's pixels without copying them, so the frame must outlive the image.
	QImage image(frame.rgba.data(), int(frame.width), int(frame.height), int(frame.width * 4),
		     QImage::Format_RGBA8888);
	image.save(QString::fromStdString(path));
	return path;
}

