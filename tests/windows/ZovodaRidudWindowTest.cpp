#include "ClassWindowFixture.h"
#include "BasicPreview.h"
#include "EventLoopWait.h"
#include "MonitorLiveDialog.h"
#include "ScreenshotFolder.h"
#include "SourceControlWidget.h"
#include "ToolButton.h"
#include "UsersTabWidget.h"
#include "ZovodaRidudMainWindow.h"

#include <QTest>

#include <util/config-file.h>
#include <QVBoxLayout>

#include <enginekit/EngineSourceIds.h>
#include <enginekit/ItemGeometry.h>
#include <enginekit/LiveCoreEngine.h>

namespace
{

class ZovodaRidudWindowTest : public ClassWindowFixture
{
protected:
	ZovodaRidudMainWindow *Open()
	{
		SignIn("100002", "top-t");
		return qobject_cast<ZovodaRidudMainWindow *>(OpenWindow());
	}
	// The preview's empty-item placeholder, when it shows.
	bool PlaceholderShown(ZovodaRidudMainWindow *w) const
	{
		QWidget *placeholder = w->GetPreview()->findChild<QWidget *>("videoEmptyWidget");
		return placeholder && placeholder->isVisible();
	}
	OBSSceneItem ItemOf(ZovodaRidudMainWindow *w, const char *id)
	{
		return w->SourceControl()->FindSceneItemById(id);
	}
};

TEST_F(ZovodaRidudWindowTest, SigningInToTheClassroomOpensItsWindowWithTheCentreItems)
{
	ZovodaRidudMainWindow *w = Open();
	ASSERT_TRUE(w) << "live scene 1 opens its own window";
	for (ToolButton *button : {w->CameraButton(), w->DocumentButton(), w->MediaButton()})
		EXPECT_TRUE(button->isCheckable()) << button->objectName().toStdString();
	EXPECT_FALSE(w->MonitorButton()->isCheckable());
	EXPECT_EQ(ItemsOfKind(EngineSourceIds::Media).size(), 1);
	EXPECT_EQ(ItemsOfKind(EngineSourceIds::Document).size(), 1);

	// The centre buttons solo their item and check themselves; the others uncheck.
	w->MediaButton()->click();
	ASSERT_TRUE(ProcessEventsUntil([&] { return w->MediaButton()->isChecked(); }, 3000));
	w->DocumentButton()->click();
	ASSERT_TRUE(ProcessEventsUntil([&] { return w->DocumentButton()->isChecked(); }, 3000));
	EXPECT_FALSE(w->MediaButton()->isChecked());
	EXPECT_TRUE(obs_sceneitem_visible(ItemOf(w, EngineSourceIds::Document)));
	EXPECT_FALSE(obs_sceneitem_visible(ItemOf(w, EngineSourceIds::Media)));
	EXPECT_EQ(w->PropertyLayout()->count(), 1) << "the document's panel lies under the preview";
}

TEST_F(ZovodaRidudWindowTest, AfterAShareTheSelectedItemsPanelIsBackUnderThePreview)
{
	ZovodaRidudMainWindow *w = Open();
	ASSERT_TRUE(w);
	w->DocumentButton()->click();
	auto panelShown = [&] {
		QLayoutItem *item = w->PropertyLayout()->itemAt(0);
		QWidget *panel = item ? item->widget() : nullptr;
		return w->PropertyLayout()->count() == 1 && panel && panel->isVisible() &&
		       panel->height() > 20;
	};
	ASSERT_TRUE(ProcessEventsUntil(panelShown, 3000));

	QMetaObject::invokeMethod(w, "OnCreateMonitorLive");
	QPointer<MonitorLiveDialog> dialog = w->ShareDialog();
	ASSERT_TRUE(dialog);
	ASSERT_TRUE(ProcessEventsUntil([&] { return dialog->ScreenItem() != nullptr; }));
	dialog->close();
	ASSERT_TRUE(ProcessEventsUntil([&] { return w->isVisible(); }));
	EXPECT_TRUE(ProcessEventsUntil(panelShown, 3000)) << "an empty band under the preview";
	EXPECT_TRUE(w->DocumentButton()->isChecked());
}

TEST_F(ZovodaRidudWindowTest, TheDocumentTipFollowsTheDocumentItem)
{
	ZovodaRidudMainWindow *w = Open();
	ASSERT_TRUE(w);
	OBSSceneItem document = ItemOf(w, EngineSourceIds::Document);
	ASSERT_TRUE(document);
	struct Case {
		int docType;
		const char *fileId;
		bool shown;
	};
	for (const Case &c : {Case{1, "empty", true}, Case{1, "", true}, Case{0, "empty", false},
			      Case{1, "f-100", false}}) {
		OBSDataAutoRelease settings = obs_data_create();
		obs_data_set_int(settings, "doc_type", c.docType);
		obs_data_set_string(settings, "file_id", c.fileId);
		obs_source_update(obs_sceneitem_get_source(document), settings);
		w->OnUpdateDocumentTip();
		EXPECT_TRUE(ProcessEventsUntil([&] { return PlaceholderShown(w) == c.shown; }, 2000))
		    << c.docType << " " << c.fileId;
	}

	// A converted document from the room goes into the same item and the tip goes.
	OBSDataAutoRelease empty = obs_data_create();
	obs_data_set_int(empty, "doc_type", 1);
	obs_data_set_string(empty, "file_id", "empty");
	obs_source_update(obs_sceneitem_get_source(document), empty);
	w->OnUpdateDocumentTip();
	ASSERT_TRUE(ProcessEventsUntil([&] { return PlaceholderShown(w); }, 2000));
	w->OnLoadDocument("{\"fileId\":\"f-7\",\"fileName\":\"lesson.pdf\",\"totalPages\":3}");
	w->OnLoadDocument("not json");
	EXPECT_EQ(ItemsOfKind(EngineSourceIds::Document).size(), 1);
	w->OnSelectSceneItem(document, true);
	EXPECT_TRUE(ProcessEventsUntil([&] { return !PlaceholderShown(w); }, 2000));
}

TEST_F(ZovodaRidudWindowTest, ThreeStartsKeepOneMediaAndOneDocumentItem)
{
	for (int start = 0; start < 3; ++start) {
		ZovodaRidudMainWindow *w = Open();
		ASSERT_TRUE(w);
		EXPECT_EQ(ItemsOfKind(EngineSourceIds::Media).size(), 1) << "start " << start;
		EXPECT_EQ(ItemsOfKind(EngineSourceIds::Document).size(), 1) << "start " << start;
		CloseWindow();
	}
}

TEST_F(ZovodaRidudWindowTest, TheCameraSitsInTheTopRightCornerOfAnyCanvas)
{
	ZovodaRidudMainWindow *w = Open();
	ASSERT_TRUE(w);
	LiveCoreEngine *engine = LiveCoreEngine::GetEngine();
	OBSDataAutoRelease settings = obs_data_create();
	obs_data_set_string(settings, "video_device_id", "test_camera");
	obs_data_set_int(settings, "res_type", 1);
	obs_data_set_string(settings, "resolution", "1280x720");
	OBSSourceAutoRelease camera = LiveCoreEngine::GetEngine()->AddSource(
	    w->GetCurrentScene(), EngineSourceIds::Camera, "camera", settings, true);
	ASSERT_TRUE(camera);
	ASSERT_TRUE(ProcessEventsUntil([&] { return obs_source_get_height(camera) == 720; }, 5000));
	// A sixth of the canvas high, in its top-right corner: 180 of 1080 as in a full-size
	// class, 60 of the cloud class's 360.
	struct Case {
		uint32_t width, height;
		float scale, boxWidth, boxHeight, left, top;
	} cases[] = {
	    {1920, 1080, 0.25f, 320.0f, 180.0f, 1595.0f, 5.0f},
	    {640, 360, 1.0f / 12, 640.0f / 6, 60.0f, 640.0f - 640.0f / 6 - 5.0f / 3, 5.0f / 3},
	};
	for (const Case &c : cases) {
		for (const char *section : {"SimpleOutput", "RtcOutput"}) {
			config_set_uint(engine->Config(), section, "OutputCX", c.width);
			config_set_uint(engine->Config(), section, "OutputCY", c.height);
		}
		ASSERT_EQ(engine->ResetVideo(), 0);
		obs_video_info video = {};
		ASSERT_TRUE(obs_get_video_info(&video));
		ASSERT_EQ(video.base_width, c.width);
		w->OnResetCameraItem();
		OBSSceneItem item = ItemOf(w, EngineSourceIds::Camera);
		vec2 scale;
		obs_sceneitem_get_scale(item, &scale);
		EXPECT_FLOAT_EQ(scale.x, c.scale) << c.height;
		EXPECT_FLOAT_EQ(scale.y, c.scale) << c.height;
		vec2 topLeft, bottomRight;
		GetItemBox(item, topLeft, bottomRight);
		EXPECT_NEAR(bottomRight.x - topLeft.x, c.boxWidth, 0.01) << c.height;
		EXPECT_NEAR(bottomRight.y - topLeft.y, c.boxHeight, 0.01) << c.height;
		EXPECT_NEAR(topLeft.x, c.left, 0.01) << c.height;
		EXPECT_NEAR(topLeft.y, c.top, 0.01) << c.height;
	}

	// A larger canvas keeps the camera in its corner, as large relative to the canvas.
	for (const char *section : {"SimpleOutput", "RtcOutput"}) {
		config_set_uint(engine->Config(), section, "OutputCX", 1280);
		config_set_uint(engine->Config(), section, "OutputCY", 720);
	}
	w->OnResizeVideo();
	obs_video_info video = {};
	ASSERT_TRUE(obs_get_video_info(&video));
	ASSERT_EQ(video.base_width, 1280u);
	OBSSceneItem item = ItemOf(w, EngineSourceIds::Camera);
	vec2 topLeft, bottomRight;
	GetItemBox(item, topLeft, bottomRight);
	EXPECT_NEAR(topLeft.x, (640.0f - 640.0f / 6 - 5.0f / 3) * 2, 0.01f);
	EXPECT_NEAR(topLeft.y, 5.0f / 3 * 2, 0.01f);
	EXPECT_NEAR(bottomRight.x - topLeft.x, 640.0f / 6 * 2, 0.01f);
	EXPECT_NEAR(bottomRight.y - topLeft.y, 120.0f, 0.01f);
}

TEST_F(ZovodaRidudWindowTest, TheWindowInTheDarkTheme)
{
	ZovodaRidudMainWindow *w = Open();
	ASSERT_TRUE(w);
	w->resize(1280, 760);
	w->raise();
	w->activateWindow();
	OBSSceneItem document = ItemOf(w, EngineSourceIds::Document);
	OBSDataAutoRelease settings = obs_data_create();
	obs_data_set_int(settings, "doc_type", 1);
	obs_data_set_string(settings, "file_id", "empty");
	obs_source_update(obs_sceneitem_get_source(document), settings);
	w->DocumentButton()->click();
	ASSERT_TRUE(ProcessEventsUntil([&] { return PlaceholderShown(w); }, 3000));
	QWidget *placeholder = w->GetPreview()->findChild<QWidget *>("videoEmptyWidget");
	ASSERT_TRUE(QTest::qWaitForWindowExposed(placeholder));
	ScreenshotFolder folder;
	ASSERT_TRUE(ScreenshotFolder::ShowPainted(w));
	const QImage shot = folder.Take(w, "class-window-topclass");
	ASSERT_FALSE(shot.isNull());
	EXPECT_TRUE(ScreenshotFolder::LooksLikeAWindow(shot));
	// The dark theme behind the left column, and the empty document's tip over the preview.
	EXPECT_TRUE(ScreenshotFolder::IsDark(shot, QPoint(4, shot.height() - 4)));
	const QRect tip(placeholder->mapTo(w, QPoint(0, 0)), placeholder->size());
	EXPECT_TRUE(shot.rect().contains(tip.center()));
}

} // namespace
