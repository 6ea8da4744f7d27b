#pragma once

#include <obs.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

struct CanvasFrame;

// Polls `done` until it holds or the timeout runs out.
bool WaitUntil(const std::function<bool()> &done, std::chrono::milliseconds timeout = std::chrono::seconds(10));

// The integer `out` that the source's procedure gives back.
long long ProcInt(obs_source_t *source, const char *procedure, const char *out);
// Sets one integer setting of a source or filter (applied on libobs's video thread for one
// that draws).
void UpdateInt(obs_source_t *source, const char *key, long long value);

// One list entry as the dialogs read it: the name and the value written as text.
struct ListEntry {
	std::string name;
	std::string value;
	bool operator==(const ListEntry &o) const { return name == o.name && value == o.value; }
};
std::vector<ListEntry> ListEntries(obs_property_t *list);
std::vector<std::string> PropertyNames(obs_properties_t *props);

// A scene on output channel 0 holding the sources added to it; cleared on destruction.
class TestScene
{
public:
	TestScene();
	~TestScene();
	TestScene(const TestScene &) = delete;
	TestScene &operator=(const TestScene &) = delete;

	// Creates a source of the kind with the settings (may be null) and adds it at (x, y).
	obs_source_t *Add(const char *kind, obs_data_t *settings, float x = 0, float y = 0);
	obs_sceneitem_t *ItemOf(obs_source_t *source);

private:
	obs_scene_t *scene;
	std::vector<obs_source_t *> sources;
};

// Average red, green and blue over a rectangle of the frame.
struct Rgb {
	double r = 0, g = 0, b = 0;
};
Rgb AverageColour(const CanvasFrame &frame, uint32_t x, uint32_t y, uint32_t width, uint32_t height);
bool Near(const Rgb &colour, uint32_t rgb, double tolerance = 12.0);

// Saves the frame as a PNG beside the build (artefacts/<name>.png); returns the path.
std::string SaveArtefact(const CanvasFrame &frame, const std::string &name);
