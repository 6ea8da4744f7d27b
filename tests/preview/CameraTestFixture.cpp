/*
 * Starts the engine before each camera test and stops it afterwards, and gives the tests shortcuts
 * for adding sources, waiting for pictures and reading pixels back. It also registers a source
 * type whose lists the tests control: SetDevices replaces a shared device list under a mutex, and
 * ListsProperties copies that list into a new properties object on each request. SetUp depends on
 * its order, since registering the type and finding the scene need the engine running.
 */
#include "CameraTestFixture.h"
#include "EngineEventObserve.h"
#include "EngineTestSupport.h"
#include "PreviewTestSupport.h"
#include "RoomHelpers.h"
#include "RoomManager.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>

#include <graphics/graphics.h>
#include <graphics/vec4.h>

#include "enginekit/LiveCoreEngine.h"

#include <mutex>

namespace
{

// Registered while static objects are built, before the tests run. GoogleTest takes ownership of
// the environment, so nothing here deletes it.
const auto *const environment =
    ::testing::AddGlobalTestEnvironment(new EngineTestEnvironment(true));

std::mutex devicesMutex;
std::vector<std::pair<std::string, std::string>> devices = {{"Lists Camera", "lists-0"}};
// Counts the fills of the format list over the whole run. It is never reset, so no two fills share
// a value.
int formatGeneration = 0;

// The format list's own callback gives its entries new values each time.
bool FormatModified(obs_properties_t *, obs_property_t *property, obs_data_t *)
{
	// Raised before use: the first fill gives 2.0 and 2.5, the next 3.0 and 3.5.
	++formatGeneration;
	obs_property_list_clear(property);
	obs_property_list_add_float(property, "Drifting A", 1.0 + formatGeneration);
	obs_property_list_add_float(property, "Drifting B", 1.5 + formatGeneration);
	return true;
}

obs_properties_t *ListsProperties(void *)
{
	obs_properties_t *properties = obs_properties_create();
	obs_property_t *list = obs_properties_add_list(
	    properties, "video_device_id", "Device", OBS_COMBO_TYPE_LIST, OBS_COMBO_FORMAT_STRING);
	{
		// Held only while the entries are read. libobs copies both strings, so SetDevices may
		// replace the list as soon as this block ends.
		std::lock_guard<std::mutex> lock(devicesMutex);
		for (const auto &device : devices)
			obs_property_list_add_string(list, device.first.c_str(),
						     device.second.c_str());
	}
	list = obs_properties_add_list(properties, "res_type", "Type", OBS_COMBO_TYPE_LIST,
				       OBS_COMBO_FORMAT_INT);
	obs_property_list_add_int(list, "Device default", 0);
	obs_property_list_add_int(list, "Custom", 1);
	list = obs_properties_add_list(properties, "resolution", "Resolution", OBS_COMBO_TYPE_LIST,
				       OBS_COMBO_FORMAT_STRING);
	obs_property_list_add_string(list, "640x360", "640x360");
	obs_property_list_add_string(list, "1280x720", "1280x720");
	list = obs_properties_add_list(properties, "frame_interval", "Interval",
				       OBS_COMBO_TYPE_LIST, OBS_COMBO_FORMAT_INT);
	obs_property_list_add_int(list, "Short", 1);
	obs_property_list_add_int(list, "Wide", CameraListsSource::wideInterval);
	list = obs_properties_add_list(properties, "video_format", "Format", OBS_COMBO_TYPE_LIST,
				       OBS_COMBO_FORMAT_FLOAT);
	// Filled once by hand so that the list has entries before its callback is installed. The
	// callback ignores the settings, so null will do.
	FormatModified(properties, list, nullptr);
	obs_property_set_modified_callback(list, FormatModified);
	return properties;
}

} // namespace

void CameraListsSource::Register()
{
	// A display name means that libobs already knows the type; it would refuse a second
	// registration under the same id.
	if (obs_source_get_display_name(id))
		return;
	obs_source_info info = {};
	info.id = id;
	info.type = OBS_SOURCE_TYPE_INPUT;
	// Without the video flag libobs asks for no size or render callbacks.
	info.output_flags = OBS_SOURCE_AUDIO;
	info.get_name = [](void *) { return "Lists Camera"; };
	// The source pointer serves as the instance data: it is not null, so creation counts as
	// successful, and destroy has nothing to free.
	info.create = [](obs_data_t *, obs_source_t *source) -> void * { return source; };
	info.destroy = [](void *) {};
	info.get_properties = ListsProperties;
	obs_register_source(&info);
}

void CameraListsSource::SetDevices(const std::vector<std::pair<std::string, std::string>> &list)
{
	std::lock_guard<std::mutex> lock(devicesMutex);
	devices = list;
}

void CameraTestFixture::SetUp()
{
	roots = std::make_unique<ScopedXdgRoots>();
	engine = LiveCoreEngine::GetEngine();
	SetLiveScene(0);
	SetBeautyEnabled(true);
	// The device list outlives the fixture, so entries left by an earlier test are replaced here.
	CameraListsSource::SetDevices({{"Lists Camera", "lists-0"}});
	ASSERT_TRUE(
	    engine->InitEngine(EngineEventObserve::Instance(),
			       TestStartParams("RevaVeruvoviz.ini", "revaveruvoviz-camera")));
	CameraListsSource::Register();
	// This reference to the channel's source ends with SetUp. The scene member takes its own,
	// which lasts until TearDown clears it.
	OBSSourceAutoRelease current = obs_get_output_source(ChannelScene);
	scene = obs_scene_from_source(current);
	ASSERT_TRUE(scene);
}

void CameraTestFixture::TearDown()
{
	// Our reference to the scene goes before the engine closes. Drain then runs what closing has
	// queued, while the folders still exist.
	scene = nullptr;
	engine->CloseEngine();
	Drain();
	roots.reset();
}

void CameraTestFixture::SetLiveScene(int kind)
{
	PreviewTestSupport::SetLiveScene(kind);
}

void CameraTestFixture::SetBeautyEnabled(bool enabled)
{
	Helpers(*RoomManager::GetInstance()).shared.loginData.beautyEnabled = enabled;
}

void CameraTestFixture::Drain()
{
	PreviewTestSupport::Drain();
}

obs_sceneitem_t *CameraTestFixture::AddSource(const char *id, const char *name,
					      obs_data_t *settings)
{
	return PreviewTestSupport::AddSource(engine, scene, id, name, settings);
}

obs_sceneitem_t *CameraTestFixture::AddTestCamera(const char *name, obs_data_t *extraSettings)
{
	OBSDataAutoRelease settings = obs_data_create();
	if (extraSettings)
		obs_data_apply(settings, extraSettings);
	// Written after the extra settings, so a device id among them is overwritten. The caller's own
	// object is left unchanged.
	obs_data_set_string(settings, "video_device_id", "test_camera");
	return AddSource("dshow_input", name, settings);
}

obs_sceneitem_t *CameraTestFixture::AddImage(const char *name, const QString &file)
{
	OBSDataAutoRelease settings = obs_data_create();
	obs_data_set_string(settings, "file", file.toUtf8().constData());
	return AddSource("image_source", name, settings);
}

bool CameraTestFixture::WaitForSize(obs_source_t *source)
{
	QElapsedTimer clock;
	clock.start();
	while (obs_source_get_width(source) == 0 && clock.elapsed() < 10000)
		QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
	// The loop gives up after 10,000 ms. Reading the width once more lets a size count that
	// arrived with the last events.
	return obs_source_get_width(source) > 0;
}

std::vector<std::string> CameraTestFixture::FilterIds(obs_source_t *source)
{
	std::vector<std::string> ids;
	obs_source_enum_filters(
	    source,
	    [](obs_source_t *, obs_source_t *filter, void *list) {
		    static_cast<std::vector<std::string> *>(list)->push_back(
			obs_source_get_id(filter));
	    },
	    &ids);
	return ids;
}

bool CameraTestFixture::HasFilterType(const char *id)
{
	return obs_source_get_display_name(id) != nullptr;
}

QImage CameraTestFixture::RenderTarget(uint32_t cx, uint32_t cy,
				       const std::function<void(uint32_t, uint32_t)> &draw)
{
	// Stays a null image if the target cannot be begun or the stage surface cannot be mapped.
	QImage image;
	obs_enter_graphics();
	gs_texrender_t *target = gs_texrender_create(GS_RGBA, GS_ZS_NONE);
	gs_stagesurf_t *stage = gs_stagesurface_create(cx, cy, GS_RGBA);
	if (gs_texrender_begin(target, cx, cy)) {
		vec4 magenta;
		vec4_set(&magenta, 1.0f, 0.0f, 1.0f, 1.0f);
		gs_clear(GS_CLEAR_COLOR, &magenta, 0.0f, 0);
		gs_enable_depth_test(false);
		gs_set_cull_mode(GS_NEITHER);
		// One unit is one pixel, so draw can work in the pixel coordinates of the target.
		gs_ortho(0.0f, float(cx), 0.0f, float(cy), -100.0f, 100.0f);
		gs_set_viewport(0, 0, int(cx), int(cy));
		draw(cx, cy);
		gs_texrender_end(target);
		// The CPU cannot read the target texture itself, so it is copied to a stage surface that
		// can be mapped.
		gs_stage_texture(stage, gs_texrender_get_texture(target));
		uint8_t *data = nullptr;
		uint32_t linesize = 0;
		if (gs_stagesurface_map(stage, &data, &linesize)) {
			// QImage only wraps the mapped memory, using linesize because rows may be padded. The
			// copy must be made before the unmap ends access to that memory.
			image =
			    QImage(data, int(cx), int(cy), int(linesize), QImage::Format_RGBA8888)
				.copy();
			gs_stagesurface_unmap(stage);
		}
	}
	gs_stagesurface_destroy(stage);
	gs_texrender_destroy(target);
	obs_leave_graphics();
	return image;
}
