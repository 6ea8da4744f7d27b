/*
 * Drives the camera capture dialog through its real modal loop and checks the effect on the
 * fixture's scene. Run queues a step and then blocks in exec(); the step clicks widgets found by
 * object name, and its last click ends the loop. Results the step gathers in captured locals are
 * judged after Run returns, together with the dialog's return code and the scene's contents.
 */
#include "CameraTestFixture.h"
#include "CameraCaptureDialog.h"
#include "OBSApp.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>

namespace
{

class CameraCaptureDialogTest : public CameraTestFixture
{
protected:
	// Runs the dialog modally; the step runs once its list is filled.
	int Run(CameraCaptureDialog &dialog, const std::function<void()> &step)
	{
		// Queued after the dialog's own fill of the list, which exec() runs first.
		QTimer::singleShot(0, &dialog, step);
		// Blocks until the step closes the dialog, so a step must end with a click that accepts or
		// rejects it.
		return dialog.exec();
	}

	static QPushButton *Button(CameraCaptureDialog &dialog,
				   QDialogButtonBox::StandardButton which)
	{
		return dialog.findChild<QDialogButtonBox *>("buttonBox")->button(which);
	}

	static QComboBox *List(CameraCaptureDialog &dialog)
	{
		return dialog.findChild<QComboBox *>("cameraList");
	}

	size_t CameraCount() const
	{
		size_t count = 0;
		obs_scene_enum_items(
		    scene,
		    [](obs_scene_t *, obs_sceneitem_t *item, void *total) {
			    // Matches by source type, not by name, so a second camera counts even if it was
			    // given another name.
			    if (strcmp(obs_source_get_id(obs_sceneitem_get_source(item)),
				       "dshow_input") == 0)
				    ++*static_cast<size_t *>(total);
			    return true;
		    },
		    &count);
		return count;
	}
};

TEST_F(CameraCaptureDialogTest, TheTestCameraIsPreselectedAndOkAddsItNamedAfterTheDevice)
{
	CameraCaptureDialog dialog(nullptr, scene, true);
	QString current;
	QStringList names;
	const int result = Run(dialog, [&] {
		for (int i = 0; i < List(dialog)->count(); ++i)
			names << List(dialog)->itemText(i);
		current = List(dialog)->currentText();
		QTest::mouseClick(Button(dialog, QDialogButtonBox::Ok), Qt::LeftButton);
	});

	EXPECT_EQ(result, QDialog::Accepted);
	// Real cameras of the machine may be listed too, so the test asks only that this name is among
	// them.
	ASSERT_TRUE(names.contains("Test Camera")) << names.join(", ").toStdString();
	// V4L2 cameras are listed before the Test Camera, which is first where none exists.
	if (names.size() == 1) {
		EXPECT_EQ(current, "Test Camera");
	}
	// The lookup adds a reference, which the auto-release holder drops at the end of the test.
	OBSSourceAutoRelease added = obs_get_source_by_name(current.toUtf8().constData());
	ASSERT_TRUE(added);
	EXPECT_STREQ(obs_source_get_id(added), "dshow_input");
	EXPECT_TRUE(obs_scene_find_source(scene, current.toUtf8().constData()));
	OBSDataAutoRelease settings = obs_source_get_settings(added);
	if (current == "Test Camera") {
		EXPECT_STREQ(obs_data_get_string(settings, "video_device_id"), "test_camera");
	}
}

TEST_F(CameraCaptureDialogTest, ASecondAddOfTheSameDeviceShowsHasCameraAndStaysOpen)
{
	AddTestCamera("Test Camera");
	CameraCaptureDialog dialog(nullptr, scene, true);
	QString error;
	bool visibleAfterOk = false;
	const int result = Run(dialog, [&] {
		List(dialog)->setCurrentIndex(List(dialog)->findText("Test Camera"));
		QTest::mouseClick(Button(dialog, QDialogButtonBox::Ok), Qt::LeftButton);
		error = dialog.findChild<QLabel *>("errorLabel")->text();
		visibleAfterOk = dialog.isVisible();
		// Another choice clears the message.
		List(dialog)->setCurrentIndex(-1);
		// The failed OK left this entry selected, and selecting the current index again emits no
		// change; the detour over -1 makes both calls real changes.
		List(dialog)->setCurrentIndex(List(dialog)->findText("Test Camera"));
		EXPECT_TRUE(dialog.findChild<QLabel *>("errorLabel")->text().isEmpty());
		QTest::mouseClick(Button(dialog, QDialogButtonBox::Cancel), Qt::LeftButton);
	});

	EXPECT_EQ(error, QTStr("Basic.MsgBox.HasCamera"));
	// Guards the line above, which would also hold if both sides were just the untranslated key.
	EXPECT_NE(error, "Basic.MsgBox.HasCamera") << "the text has a translation";
	EXPECT_TRUE(visibleAfterOk);
	EXPECT_EQ(result, QDialog::Rejected);
	// The one camera is the one added before the dialog opened; a duplicate would make it two.
	EXPECT_EQ(CameraCount(), 1u);
}

TEST_F(CameraCaptureDialogTest, CancelAndTheTitleCloseButtonRejectWithoutAddingACamera)
{
	for (const char *button : {"cancel", "close"}) {
		SCOPED_TRACE(button);
		CameraCaptureDialog dialog(nullptr, scene, true);
		const int result = Run(dialog, [&] {
			QPushButton *press = strcmp(button, "cancel") == 0
						 ? Button(dialog, QDialogButtonBox::Cancel)
						 : dialog.findChild<QPushButton *>("close");
			ASSERT_TRUE(press);
			QTest::mouseClick(press, Qt::LeftButton);
		});
		EXPECT_EQ(result, QDialog::Rejected);
		EXPECT_EQ(CameraCount(), 0u);
	}
}

} // namespace
