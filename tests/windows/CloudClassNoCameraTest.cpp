// The cloud-class window on a machine whose camera plug-in lists no device: the window
// still puts its camera into the empty scene, and asks whether to look at the devices; the
// device settings open when the host agrees, and nothing opens when the host declines.

#include "ClassWindowFixture.h"
#include "BasicMsgBox.h"
#include "DevicesSettingsDialog.h"
#include "MainWindowFixture.h"
#include "OBSApp.h"
#include "RudorEruzaMainWindow.h"
#include "SourceControlWidget.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>

#include <obs-module.h>

namespace
{

// A camera source kind with an empty device list, registered before our source module
// loads (the windows load it when they start the engine), so it is this program's
// "dshow_input": what a machine without any camera offers.
struct NoCameraKind : public testing::Environment {
	static const char *Name(void *) { return "Camera"; }
	static void *Create(obs_data_t *, obs_source_t *source) { return source; }
	static void Destroy(void *) {}
	static obs_properties_t *Properties(void *)
	{
		obs_properties_t *properties = obs_properties_create();
		obs_properties_add_list(properties, "video_device_id", "Device", OBS_COMBO_TYPE_LIST,
					OBS_COMBO_FORMAT_STRING);
		return properties;
	}
	void SetUp() override
	{
		ASSERT_TRUE(obs_initialized());
		obs_source_info info = {};
		info.id = "dshow_input";
		info.type = OBS_SOURCE_TYPE_INPUT;
		info.output_flags = OBS_SOURCE_ASYNC_VIDEO;
		info.get_name = Name;
		info.create = Create;
		info.destroy = Destroy;
		info.get_properties = Properties;
		obs_register_source(&info);
	}
};

::testing::Environment *const noCamera = ::testing::AddGlobalTestEnvironment(new NoCameraKind);

class CloudClassNoCameraTest : public ClassWindowFixture
{
};

TEST_F(CloudClassNoCameraTest, TheClassAsksToLookAtTheDevicesAndOpensThemWhenTold)
{
	const struct {
		const char *answer;
		bool devicesOpen;
	} answers[] = {{"OK", true}, {"Cancel", false}};
	for (const auto &a : answers) {
		SCOPED_TRACE(a.answer);
		ASSERT_NO_FATAL_FAILURE(SignIn("100003", "ppt-t"));
		QString asked;
		MainWindowFixture::WhenShown<BasicMsgBox>([&](BasicMsgBox *box) {
			auto *label = box->findChild<QLabel *>("label");
			asked = label ? label->text() : QString("<no text>");
			auto *buttons = box->findChild<QDialogButtonBox *>("buttonBox");
			ASSERT_TRUE(buttons);
			buttons->button(QString(a.answer) == "OK" ? QDialogButtonBox::Ok
								   : QDialogButtonBox::Cancel)
			    ->click();
		});
		bool devicesOpened = false;
		QPointer<QTimer> devices =
		    MainWindowFixture::WhenShown<DevicesSettingsDialog>([&](DevicesSettingsDialog *dialog) {
			    devicesOpened = true;
			    dialog->reject();
		    });
		auto *w = qobject_cast<RudorEruzaMainWindow *>(OpenWindow());
		ASSERT_TRUE(w);
		EXPECT_EQ(asked, QTStr("DetectDevices"));
		EXPECT_TRUE(w->SourceControl()->FindSceneItemByName("camera_device"))
		    << "the class's camera is in the scene, waiting for a device";
		// The device settings are asked for once the window's start is over.
		QCoreApplication::sendPostedEvents();
		EXPECT_EQ(devicesOpened, a.devicesOpen);
		delete devices.data();
		CloseWindow();
	}
}

} // namespace
