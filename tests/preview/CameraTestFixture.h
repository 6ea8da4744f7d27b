#pragma once

#include "ScopedXdgRoots.h"

#include <gtest/gtest.h>

#include <obs.hpp>

#include <functional>
#include <memory>
#include <vector>

class LiveCoreEngine;
class QImage;
class QWidget;

// The camera dialogs over the real engine on libobs (X display), with our source module
// and its Test Camera. Each test runs in fresh XDG folders in the mode "alone" with beauty
// enabled in the login data, unless it changes them.
class CameraTestFixture : public ::testing::Test
{
protected:
	void SetUp() override;
	void TearDown() override;

	static void SetLiveScene(int kind);
	static void SetBeautyEnabled(bool enabled);
	// Runs queued calls and deferred deletions until none is left.
	static void Drain();

	// The Test Camera in the current scene through the engine, named as given (the
	// capture dialog names it after the device); its item, borrowed.
	obs_sceneitem_t *AddTestCamera(const char *name = "Test Camera",
				       obs_data_t *extraSettings = nullptr);
	obs_sceneitem_t *AddSource(const char *id, const char *name, obs_data_t *settings);
	// An image source of the scene showing the file.
	obs_sceneitem_t *AddImage(const char *name, const QString &file);
	// Waits until the source has a picture (a camera's first frame).
	static bool WaitForSize(obs_source_t *source);
	// The filters of the source by type id, in order.
	static std::vector<std::string> FilterIds(obs_source_t *source);
	// A filter type that our source module provides in this build.
	static bool HasFilterType(const char *id);

	// Renders into an off-screen target of cx x cy cleared to magenta, as a display does
	// before its draw callbacks, and reads the target back.
	static QImage RenderTarget(uint32_t cx, uint32_t cy,
				   const std::function<void(uint32_t, uint32_t)> &draw);

	std::unique_ptr<ScopedXdgRoots> roots;
	LiveCoreEngine *engine = nullptr;
	OBSScene scene;
};

// A source type of the test program: an audio-only stand-in of a camera module whose list
// properties the dialogs read. "video_device_id" (strings) as set by SetDevices,
// "res_type" (integers 0 and 1), "resolution" (strings), "frame_interval" (integers wider
// than 32 bits) and "video_format" (floats whose values change each time the list's own
// callback runs, so a written value is never found again). Video filters do not fit it.
namespace CameraListsSource
{
inline constexpr char id[] = "korvo_test_camera_lists";
inline constexpr long long wideInterval = 0x100000001ll;
void Register();
// Entries of "video_device_id" as (name, id); the default is one named device.
void SetDevices(const std::vector<std::pair<std::string, std::string>> &devices);
} // namespace CameraListsSource
