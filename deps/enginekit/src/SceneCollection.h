#pragma once

#include <obs.hpp>

#include <cstdint>
#include <string>
#include <vector>

struct EngineInitParams;

// The scene collection file of a room: the scenes with their items, the sources they show,
// the two audio channels, the scene order and the current scene, as JSON.
class SceneCollection
{
public:
	// "korvolive-studio/sources/<room name>.json" below the configuration root; without a
	// room name the profile's base name stands in. Empty when there is no root.
	static std::string PathFor(const EngineInitParams &params);

	explicit SceneCollection(std::string filePath) : path(std::move(filePath)) {}

	struct Content {
		// The scenes created from the file, in its order.
		std::vector<OBSScene> scenes;
		// The stored scene order (an array of {"name"}), or the scenes' own order.
		OBSDataArray order;
		std::string currentScene;
		OBSData desktopAudio;
		OBSData microphone;
		// The canvas size the items were placed on; 0 x 0 in a file that does not say.
		uint32_t canvasWidth = 0;
		uint32_t canvasHeight = 0;
		// The file was read whole: saving the scenes made from it unchanged would
		// write what it already holds.
		bool whole = false;
	};

	// Creates the file's sources and scenes. A missing file gives nothing. What cannot be
	// read is logged and skipped, and the file is kept beside as "<file>.bad" (numbered when
	// an earlier one is there, see SetAside.h), the host told: moved there when nothing of
	// it can be read, copied there when only some entries or values were skipped.
	Content Load() const;

	// Writes the collection through the checked writer (SafeWrite.h), so the old file stays
	// whole until the new one is complete; false when it could not be written. Sources of
	// the skipped ids are not stored. The canvas size is stored with it.
	bool Save(obs_scene_t *current, obs_data_array_t *order,
		  const std::vector<std::string> &skipIds) const;

	// What Save writes: the collection as JSON, taken from libobs now; empty when it could
	// not be made.
	static std::string Text(obs_scene_t *current, obs_data_array_t *order,
				const std::vector<std::string> &skipIds);
	// Makes the file's folder; false without a path.
	bool PrepareFolder() const;
	const std::string &Path() const { return path; }

private:
	std::string path;
};
