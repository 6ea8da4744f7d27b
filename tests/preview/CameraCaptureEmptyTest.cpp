// The capture dialog where the camera module lists no camera a host could choose. The
// module of this program is a stand-in of ours: our own source module always lists its
// Test Camera, so it is not loaded here.
#include "BasicMsgBox.h"
#include "CameraCaptureDialog.h"
#include "ObsTestRuntime.h"
#include "OBSApp.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace
{

std::vector<std::pair<std::string, std::string>> devices;

void RegisterCameraStandIn()
{
	obs_source_info info = {};
	info.id = "dshow_input";
	info.type = OBS_SOURCE_TYPE_INPUT;
	info.output_flags = OBS_SOURCE_ASYNC_VIDEO;
	info.get_name = [](void *) { return "Camera stand-in"; };
	// The source itself serves as the instance data: a non-null pointer that needs no allocation,
	// so destroy has nothing to free.
	info.create = [](obs_data_t *, obs_source_t *source) -> void * { return source; };
	info.destroy = [](void *) {};
	info.get_properties = [](void *) {
		obs_properties_t *properties = obs_properties_create();
		obs_property_t *list =
		    obs_properties_add_list(properties, "video_device_id", "Device",
					    OBS_COMBO_TYPE_LIST, OBS_COMBO_FORMAT_STRING);
		// Read anew on each call, so a test sets devices before the dialog asks for the
		// properties.
		for (const auto &device : devices)
			obs_property_list_add_string(list, device.first.c_str(),
						     device.second.c_str());
		return properties;
	};
	obs_register_source(&info);
}

class CameraCaptureEmptyTest
    : public ::testing::TestWithParam<std::vector<std::pair<std::string, std::string>>>
{
protected:
	static void SetUpTestSuite()
	{
		ObsTestRuntime::Options options;
		options.loadModules = false;
		runtime = std::make_unique<ObsTestRuntime>(options);
		ASSERT_TRUE(runtime->Started()) << runtime->Error();
		// Needs a running libobs, hence after the check that the runtime started.
		RegisterCameraStandIn();
	}
	static void TearDownTestSuite() { runtime.reset(); }

	static std::unique_ptr<ObsTestRuntime> runtime;
};

std::unique_ptr<ObsTestRuntime> CameraCaptureEmptyTest::runtime;

TEST_P(CameraCaptureEmptyTest, ShowsCameraEmptyRejectsAndAddsNothing)
{
	devices = GetParam();
	OBSSceneAutoRelease scene = obs_scene_create_private("capture scene");
	CameraCaptureDialog dialog(nullptr, OBSScene(scene), true);

	QString message;
	bool dialogHidden = false;
	// -1 tells a box that never appeared from a list that was read and found to hold 0 entries.
	int listed = -1;
	// The message box is modal over the dialog: read it, then dismiss it.
	QTimer poll;
	// The test is blocked in exec() while the box is open, so a timer running in that loop has to
	// read and close it.
	QObject::connect(&poll, &QTimer::timeout, [&] {
		for (QWidget *window : QApplication::topLevelWidgets()) {
			auto *box = qobject_cast<BasicMsgBox *>(window);
			if (!box || !box->isVisible())
				continue;
			message = box->findChild<QLabel *>("label")->text();
			dialogHidden = !dialog.isVisible();
			listed = dialog.findChild<QComboBox *>("cameraList")->count();
			// Closing the box lets the dialog's own handling go on, which must then end exec()
			// with Rejected.
			box->accept();
			poll.stop();
		}
	});
	poll.start(20);
	const int result = dialog.exec();

	EXPECT_EQ(result, QDialog::Rejected);
	EXPECT_EQ(message, QTStr("CameraEmpty"));
	EXPECT_TRUE(dialogHidden);
	EXPECT_EQ(listed, 0);
	EXPECT_EQ(obs_scene_find_source(scene, ""), nullptr);
}

// Two cases: no entries at all, and two entries, /dev/video0 and /dev/video1, that must still
// leave the camera list at 0.
INSTANTIATE_TEST_SUITE_P(DeviceLists, CameraCaptureEmptyTest,
			 ::testing::Values(std::vector<std::pair<std::string, std::string>>{},
					   std::vector<std::pair<std::string, std::string>>{
					       {"", "/dev/video0"}, {"", "/dev/video1"}}));

} // namespace
