/*
 * These tests drive the classroom window through a real engine and scene: sign in, open the
 * window, press its buttons or call its slots, then look at buttons, panels, the tip over the
 * preview and the scene items. The window may answer through its event loop, so a step is mostly
 * followed by a wait with a time limit rather than an immediate check. Window, scene and engine
 * are shared by the steps of a test, so order counts: source settings change before the slot that
 * reads them, and the canvas size before the camera is placed.
 */
#include "ClassWindowFixture.h"
#include "BasicPreview.h"
#include "CameraProperties.h"
#include "EventLoopWait.h"
#include "MainWindowFixture.h"
#include "MonitorLiveDialog.h"
#include "OBSApp.h"
#include "RoomManager.h"
#include "ScreenshotFolder.h"
#include "SourceControlWidget.h"
#include "ToolButton.h"
#include "UsersTabWidget.h"
#include "ZovodaRidudMainWindow.h"

#include <QAction>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QMenu>
#include <QTest>
#include <QToolButton>

#include <util/config-file.h>
#include <QVBoxLayout>

#include <enginekit/EngineSourceIds.h>
#include <enginekit/ItemGeometry.h>
#include <enginekit/LiveCoreEngine.h>

#include <cmath>

namespace
{

// The helpers that assert return void, as gtest's fatal assertions require. A failure inside one
// ends only the helper, so tests call them under ASSERT_NO_FATAL_FAILURE to stop there too.
class ZovodaRidudWindowTest : public ClassWindowFixture
{
protected:
	ZovodaRidudMainWindow *Open()
	{
		SignIn("100002", "top-t");
		// The cast gives null when sign-in led to a window of another class, so a test asserts the
		// result before using it.
		return qobject_cast<ZovodaRidudMainWindow *>(OpenWindow());
	}
	// The preview's empty-item placeholder, when it shows.
	bool PlaceholderShown(ZovodaRidudMainWindow *w) const
	{
		QWidget *placeholder = w->GetPreview()->findChild<QWidget *>("videoEmptyWidget");
		// isVisible() is also false while a parent is hidden, so a placeholder in a hidden window
		// counts as not shown.
		return placeholder && placeholder->isVisible();
	}
	// Looks the item up afresh at each call. An empty handle means the scene has no item of that
	// kind, which the camera menu test uses to see that the camera is gone.
	OBSSceneItem ItemOf(ZovodaRidudMainWindow *w, const char *id)
	{
		return w->SourceControl()->FindSceneItemById(id);
	}
	// The document item without a document, on show through the Document button: its
	// tip shows.
	void ShowEmptyDocument(ZovodaRidudMainWindow *w)
	{
		OBSSceneItem document = ItemOf(w, EngineSourceIds::Document);
		OBSDataAutoRelease settings = obs_data_create();
		obs_data_set_int(settings, "doc_type", 1);
		obs_data_set_string(settings, "file_id", "empty");
		// The update merges these two keys into the source's settings and leaves its other keys
		// alone. It comes before the click, so the document is already empty when it is selected.
		obs_source_update(obs_sceneitem_get_source(document), settings);
		w->DocumentButton()->click();
		ASSERT_TRUE(ProcessEventsUntil([&] { return PlaceholderShown(w); }, 3000));
	}
	// The placeholder's text, empty while none shows.
	QString PlaceholderText(ZovodaRidudMainWindow *w) const
	{
		// A hidden button can still hold its last text, so visibility decides first.
		if (!PlaceholderShown(w))
			return QString();
		auto *text = w->GetPreview()->findChild<QToolButton *>("videoEmpty");
		return text ? text->text() : QString();
	}
	// Another item in the scene (not shown), as a restored scene may hold it.
	static void AddItem(ZovodaRidudMainWindow *w, const char *id, const char *name,
			    obs_data_t *settings = nullptr)
	{
		// The final false adds the item hidden. The local handle drops its reference on return,
		// and the scene keeps the source alive with its own.
		OBSSourceAutoRelease source = LiveCoreEngine::GetEngine()->AddSource(
		    w->GetCurrentScene(), id, name, settings, false);
		ASSERT_TRUE(source) << id;
	}
	static void AddTestCamera(ZovodaRidudMainWindow *w)
	{
		OBSDataAutoRelease settings = obs_data_create();
		obs_data_set_string(settings, "video_device_id", "test_camera");
		ASSERT_NO_FATAL_FAILURE(AddItem(w, EngineSourceIds::Camera, "camera", settings));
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
	// Media was checked a moment ago, so this shows that the second click took the check away.
	EXPECT_FALSE(w->MediaButton()->isChecked());
	EXPECT_TRUE(obs_sceneitem_visible(ItemOf(w, EngineSourceIds::Document)));
	EXPECT_FALSE(obs_sceneitem_visible(ItemOf(w, EngineSourceIds::Media)));
	// A count of one also rules out the media item's panel staying in the layout beside the new
	// one.
	EXPECT_EQ(w->PropertyLayout()->count(), 1) << "the document's panel lies under the preview";
}

TEST_F(ZovodaRidudWindowTest, AfterAShareTheSelectedItemsPanelIsBackUnderThePreview)
{
	ZovodaRidudMainWindow *w = Open();
	ASSERT_TRUE(w);
	w->DocumentButton()->click();
	// An empty layout gives a null item, hence the guards. The height test tells a panel that was
	// laid out from one squeezed into a thin band, which would still count as visible.
	auto panelShown = [&] {
		QLayoutItem *item = w->PropertyLayout()->itemAt(0);
		QWidget *panel = item ? item->widget() : nullptr;
		return w->PropertyLayout()->count() == 1 && panel && panel->isVisible() &&
		       panel->height() > 20;
	};
	ASSERT_TRUE(ProcessEventsUntil(panelShown, 3000));

	// The slot is found by its name at run time, so renaming it breaks this test without a compile
	// error. On the same thread the call runs at once, so the dialog can be read on the next line.
	QMetaObject::invokeMethod(w, "OnCreateMonitorLive");
	QPointer<MonitorLiveDialog> dialog = w->ShareDialog();
	ASSERT_TRUE(dialog);
	// Closing waits for the screen item, so that a share has really begun before it ends.
	ASSERT_TRUE(ProcessEventsUntil([&] { return dialog->ScreenItem() != nullptr; }));
	dialog->close();
	// The panel cannot be visible inside a hidden window, so the window's return is awaited first.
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
	// Type and file id decide together: type 1 with "empty" shows the tip, type 0 with the same id
	// does not, and neither does type 1 with the real id "f-100".
	for (const Case &c : {Case{1, "empty", true}, Case{1, "", true}, Case{0, "empty", false},
			      Case{1, "f-100", false}}) {
		OBSDataAutoRelease settings = obs_data_create();
		obs_data_set_int(settings, "doc_type", c.docType);
		obs_data_set_string(settings, "file_id", c.fileId);
		obs_source_update(obs_sceneitem_get_source(document), settings);
		// Called after the new settings are in the source; any earlier it would judge the previous
		// case's document.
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
	// The loop above ended with the tip hidden. It has to show again here, or its disappearance
	// below would prove nothing.
	ASSERT_TRUE(ProcessEventsUntil([&] { return PlaceholderShown(w); }, 2000));
	w->OnLoadDocument("{\"fileId\":\"f-7\",\"fileName\":\"lesson.pdf\",\"totalPages\":3}");
	// Malformed text must neither add an item nor undo the document just loaded; the checks below
	// cover both calls.
	w->OnLoadDocument("not json");
	EXPECT_EQ(ItemsOfKind(EngineSourceIds::Document).size(), 1);
	// With the document selected, a missing tip is due to its file and not to another item being
	// in the preview.
	w->OnSelectSceneItem(document, true);
	EXPECT_TRUE(ProcessEventsUntil([&] { return !PlaceholderShown(w); }, 2000));
}

TEST_F(ZovodaRidudWindowTest, ThreeStartsKeepOneMediaAndOneDocumentItem)
{
	// If a start added its items without looking for those a restored scene already holds, the
	// counts would read 2 from the second round on.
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
	// The scale is worked out from the source's height, so the camera must deliver its 720 lines
	// before it is placed.
	ASSERT_TRUE(ProcessEventsUntil([&] { return obs_source_get_height(camera) == 720; }, 5000));
	// A sixth of the canvas high, in its top-right corner: 180 of 1080 as in a full-size
	// class, 60 of the cloud class's 360.
	struct Case {
		uint32_t width, height;
		// For 1080 lines: 1080 / 6 = 180 high, scale 180 / 720 = 0.25, width 1280 * 0.25 = 320,
		// left 1920 - 320 - 5 = 1595. For 360 lines the margin shrinks with the canvas to 5 / 3,
		// and the scale is 60 / 720 = 1 / 12.
		float scale, boxWidth, boxHeight, left, top;
	} cases[] = {
	    {1920, 1080, 0.25f, 320.0f, 180.0f, 1595.0f, 5.0f},
	    {640, 360, 1.0f / 12, 640.0f / 6, 60.0f, 640.0f - 640.0f / 6 - 5.0f / 3, 5.0f / 3},
	};
	for (const Case &c : cases) {
		// Both output sections get the size, so the reset finds it whichever of them it reads.
		for (const char *section : {"SimpleOutput", "RtcOutput"}) {
			config_set_uint(engine->Config(), section, "OutputCX", c.width);
			config_set_uint(engine->Config(), section, "OutputCY", c.height);
		}
		ASSERT_EQ(engine->ResetVideo(), 0);
		obs_video_info video = {};
		ASSERT_TRUE(obs_get_video_info(&video));
		// Confirms that the canvas really changed; otherwise the camera would be measured against
		// the old one.
		ASSERT_EQ(video.base_width, c.width);
		w->OnResetCameraItem();
		OBSSceneItem item = ItemOf(w, EngineSourceIds::Camera);
		vec2 scale;
		obs_sceneitem_get_scale(item, &scale);
		EXPECT_FLOAT_EQ(scale.x, c.scale) << c.height;
		EXPECT_FLOAT_EQ(scale.y, c.scale) << c.height;
		vec2 topLeft, bottomRight;
		GetItemBox(item, topLeft, bottomRight);
		// The thirds and sixths of the small canvas have no exact float value, hence the
		// tolerance.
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
	// Here the slot has to apply the new size and move the camera by itself, without the separate
	// reset and placement calls used above.
	w->OnResizeVideo();
	obs_video_info video = {};
	ASSERT_TRUE(obs_get_video_info(&video));
	ASSERT_EQ(video.base_width, 1280u);
	OBSSceneItem item = ItemOf(w, EngineSourceIds::Camera);
	vec2 topLeft, bottomRight;
	GetItemBox(item, topLeft, bottomRight);
	// From 640x360 to 1280x720 everything doubles: left from about 531.67 to 1063.33, margin from
	// 1.67 to 3.33, width from 106.67 to 213.33, height from 60 to 120.
	EXPECT_NEAR(topLeft.x, (640.0f - 640.0f / 6 - 5.0f / 3) * 2, 0.01f);
	EXPECT_NEAR(topLeft.y, 5.0f / 3 * 2, 0.01f);
	EXPECT_NEAR(bottomRight.x - topLeft.x, 640.0f / 6 * 2, 0.01f);
	EXPECT_NEAR(bottomRight.y - topLeft.y, 120.0f, 0.01f);
}

// The camera button of a scene with a camera opens its menu: "Settings" selects the camera
// and shows its panel, "Close" takes it out of the scene. Then the button asks for a new
// camera, which sits in the canvas's top-right corner 3 s after it came.
TEST_F(ZovodaRidudWindowTest, TheCameraMenuAndANewCameraInTheCorner)
{
	ZovodaRidudMainWindow *w = Open();
	ASSERT_TRUE(w);
	ASSERT_NO_FATAL_FAILURE(AddTestCamera(w));
	// "Settings" must come first, because "Close" removes the camera that both entries need.
	const struct {
		const char *entry;
		bool cameraStays;
	} entries[] = {{"Settings", true}, {"Close", false}};
	for (const auto &e : entries) {
		SCOPED_TRACE(e.entry);
		bool chosen = false;
		// Set up before the click, since a menu may run its own event loop and keep click() from
		// returning until it closes. The lambda writes to a local of this round, which the wait
		// for it below keeps alive.
		MainWindowFixture::WhenShown<QMenu>([&](QMenu *menu) {
			EXPECT_EQ(menu->objectName(), "cameraMenu");
			// The click selected the camera; the document is selected again first, so
			// what the entry selects shows.
			w->DocumentButton()->click();
			EXPECT_TRUE(w->DocumentButton()->isChecked());
			for (QAction *action : menu->actions())
				if (action->text() == QTStr(e.entry))
					action->trigger();
			// Triggering an action from code does not close its menu as a user's click would.
			menu->close();
			chosen = true;
		});
		w->CameraButton()->click();
		ASSERT_TRUE(ProcessEventsUntil([&] { return chosen; }, 5000)) << "no camera menu";
		// One condition serves both entries: after "Settings" camera and check must both be there,
		// after "Close" both must be gone.
		EXPECT_TRUE(ProcessEventsUntil(
		    [&] {
			    return bool(ItemOf(w, EngineSourceIds::Camera)) == e.cameraStays &&
				   w->CameraButton()->isChecked() == e.cameraStays;
		    },
		    3000))
		    << "camera there: " << bool(ItemOf(w, EngineSourceIds::Camera))
		    << ", its button checked: " << w->CameraButton()->isChecked();
		if (e.cameraStays) {
			// Asserted rather than expected, because itemAt(0) is null in an empty layout and is
			// dereferenced next.
			ASSERT_EQ(w->PropertyLayout()->count(), 1);
			EXPECT_TRUE(qobject_cast<CameraProperties *>(
			    w->PropertyLayout()->itemAt(0)->widget()))
			    << "the camera's panel lies under the preview";
		}
	}

	// No camera now: the button's dialog adds one, placed once it has its size.
	LiveCoreEngine *engine = LiveCoreEngine::GetEngine();
	for (const char *section : {"SimpleOutput", "RtcOutput"}) {
		config_set_uint(engine->Config(), section, "OutputCX", 1920);
		config_set_uint(engine->Config(), section, "OutputCY", 1080);
	}
	ASSERT_EQ(engine->ResetVideo(), 0);
	// Started before the click, which returns only when the dialog is done: the camera is looked
	// up straight afterwards. The QPointer turns null if the timer is already gone, and deleting
	// null does nothing.
	QPointer<QTimer> choose = MainWindowFixture::ChooseFirstCamera();
	QElapsedTimer clock;
	clock.start();
	w->CameraButton()->click();
	delete choose.data();
	OBSSceneItem camera = ItemOf(w, EngineSourceIds::Camera);
	ASSERT_TRUE(camera) << "the dialog added no camera";
	vec2 scale;
	// Tests the height on the canvas, so it fits a camera of any size: 720 lines need a scale of
	// 0.25, 1080 lines about 0.167. The height is checked first because it is zero until the
	// camera delivers.
	auto placed = [&] {
		obs_sceneitem_get_scale(camera, &scale);
		obs_source_t *source = obs_sceneitem_get_source(camera);
		return obs_source_get_height(source) > 0 &&
		       std::fabs(scale.y * float(obs_source_get_height(source)) - 180.0f) < 0.01f;
	};
	ASSERT_TRUE(ProcessEventsUntil(placed, 15000)) << "the new camera was not placed";
	// The window places it by a coarse three-second timer, which may fire up to 5 % early;
	// placed at once, it would have been placed before its size was known.
	EXPECT_GE(clock.elapsed(), 2500) << "placed before its size was known";
	vec2 topLeft, bottomRight;
	GetItemBox(camera, topLeft, bottomRight);
	EXPECT_FLOAT_EQ(bottomRight.y - topLeft.y, 180.0f);
	// The width is measured, as the shape of the chosen camera's picture is not fixed here.
	EXPECT_FLOAT_EQ(topLeft.x, 1920.0f - (bottomRight.x - topLeft.x) - 5.0f);
	EXPECT_FLOAT_EQ(topLeft.y, 5.0f);
}

// A media item without a file shows the media placeholder; once it has a file, it goes.
TEST_F(ZovodaRidudWindowTest, TheMediaTipFollowsTheMediaItem)
{
	ZovodaRidudMainWindow *w = Open();
	ASSERT_TRUE(w);
	OBSSceneItem media = ItemOf(w, EngineSourceIds::Media);
	ASSERT_TRUE(media);
	w->MediaButton()->click();
	ASSERT_TRUE(ProcessEventsUntil([&] { return w->MediaButton()->isChecked(); }, 3000));
	// The document's tip uses the same placeholder, so the text has to tell whose tip it is.
	EXPECT_TRUE(ProcessEventsUntil([&] { return PlaceholderText(w) == QTStr("MediaEmpty"); },
				       3000))
	    << PlaceholderText(w).toStdString();
	EXPECT_TRUE(obs_sceneitem_visible(media));
	OBSDataAutoRelease settings = obs_data_create();
	// The tip goes by the setting alone; no such file has to exist.
	obs_data_set_string(settings, "local_file", "/nowhere/lesson.mp4");
	obs_source_update(obs_sceneitem_get_source(media), settings);
	w->OnUpdateMediaTip();
	EXPECT_TRUE(ProcessEventsUntil([&] { return !PlaceholderShown(w); }, 3000));
	obs_data_set_string(settings, "local_file", "");
	obs_source_update(obs_sceneitem_get_source(media), settings);
	w->OnUpdateMediaTip();
	EXPECT_TRUE(ProcessEventsUntil([&] { return PlaceholderShown(w); }, 3000));
}

// An item found valid checks the centre button of its kind; a media item without a file and
// an item of no centre kind leave the buttons as they are.
TEST_F(ZovodaRidudWindowTest, AValidItemChecksTheButtonOfItsKind)
{
	ZovodaRidudMainWindow *w = Open();
	ASSERT_TRUE(w);
	// The window's own media item (no file) and document item.
	const QString mediaName = QString::fromUtf8(obs_source_get_name(
	    obs_sceneitem_get_source(ItemOf(w, EngineSourceIds::Media))));
	const QString documentName = QString::fromUtf8(obs_source_get_name(
	    obs_sceneitem_get_source(ItemOf(w, EngineSourceIds::Document))));
	ASSERT_NO_FATAL_FAILURE(AddTestCamera(w));
	OBSDataAutoRelease file = obs_data_create();
	obs_data_set_string(file, "local_file", "/nowhere/lesson.mp4");
	// Added only after the window's own media item gave its name, because a lookup by kind could
	// now return either of the two.
	ASSERT_NO_FATAL_FAILURE(AddItem(w, EngineSourceIds::Media, "media with a file", file));
	ASSERT_NO_FATAL_FAILURE(AddItem(w, "text_gdiplus", "caption"));
	// libobs lends the found item without a reference; the OBSSceneItem takes one of its own.
	auto item = [&](const char *name) {
		return OBSSceneItem(obs_scene_find_source(w->GetCurrentScene(), name));
	};
	// Where the item should move the check, the two buttons differ; where it should change
	// nothing, they are the same.
	const struct {
		QString item;
		ToolButton *before, *after;
	} cases[] = {
	    {"camera", w->MediaButton(), w->CameraButton()},
	    {documentName, w->CameraButton(), w->DocumentButton()},
	    {"media with a file", w->DocumentButton(), w->MediaButton()},
	    {mediaName, w->DocumentButton(), w->DocumentButton()},
	    {"caption", w->MediaButton(), w->MediaButton()},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.item.toStdString());
		OBSSceneItem found = item(c.item.toUtf8().constData());
		ASSERT_TRUE(found);
		// setChecked() sets the state without the clicked signal, so no item is selected by this
		// preparation.
		c.before->setChecked(true);
		w->OnCheckItemValid(found);
		EXPECT_TRUE(c.after->isChecked()) << c.after->objectName().toStdString();
		for (ToolButton *other : {w->CameraButton(), w->DocumentButton(), w->MediaButton()})
			if (other != c.after)
				EXPECT_FALSE(other->isChecked()) << other->objectName().toStdString();
	}
}

// The grid with guests on the stage cuts the host's cell small: the empty document's tip
// in it shows whole, in lines as wide as the cell allows.
TEST_F(ZovodaRidudWindowTest, TheEmptyDocumentsTipShowsWholeInTheHostsGridCell)
{
	ZovodaRidudMainWindow *w = Open();
	ASSERT_TRUE(w);
	w->resize(1280, 760);
	ASSERT_NO_FATAL_FAILURE(ShowEmptyDocument(w));
	w->OnAdjustVideoView(2);
	// The guests join by direct calls to the room manager, so no second client is needed.
	for (const char *guest : {"g1", "g2", "g3", "g4", "g5"})
		RoomManager::GetInstance()->OnRtcUserJoin(guest);
	BasicPreview *preview = w->GetPreview();
	// A preview under 400 wide in a window of 1280 shows that the grid has been laid out; measured
	// earlier, the tip would still have the wide centre to itself.
	ASSERT_TRUE(ProcessEventsUntil([&] { return preview->width() < 400; }, 5000))
	    << "the host's cell is " << preview->width() << " wide";
	auto *tip = preview->findChild<QToolButton *>("videoEmpty");
	ASSERT_TRUE(tip);
	ASSERT_TRUE(ProcessEventsUntil([&] { return PlaceholderShown(w); }, 3000));
	QWidget *placeholder = preview->GetPlaceholder();
	EXPECT_TRUE(placeholder->rect().contains(tip->geometry()));
	// A size hint wider than the button would mean that its text is cut off.
	EXPECT_LE(tip->sizeHint().width(), tip->width());
	const QFontMetrics metrics(tip->font());
	for (const QString &line : tip->text().split('\n'))
		EXPECT_LE(metrics.horizontalAdvance(line), tip->width()) << line.toStdString();
	// Putting spaces back for the line breaks must give the original text, so no word was dropped,
	// shortened or split.
	EXPECT_EQ(tip->text().split('\n').join(' '), QTStr("DocEmpty"));
	ScreenshotFolder folder;
	// Waits for a painted window before the picture is taken, which could otherwise be blank.
	ASSERT_TRUE(ScreenshotFolder::ShowPainted(w));
	EXPECT_FALSE(folder.Take(w, "class-window-topclass-grid").isNull());
}

TEST_F(ZovodaRidudWindowTest, TheWindowInTheDarkTheme)
{
	ZovodaRidudMainWindow *w = Open();
	ASSERT_TRUE(w);
	w->resize(1280, 760);
	w->raise();
	w->activateWindow();
	ASSERT_NO_FATAL_FAILURE(ShowEmptyDocument(w));
	QWidget *placeholder = w->GetPreview()->findChild<QWidget *>("videoEmptyWidget");
	ASSERT_TRUE(QTest::qWaitForWindowExposed(placeholder));
	// Only an expectation: if the chat page does not load, the test still goes on to take its
	// picture.
	EXPECT_TRUE(WaitForChatPage(w)) << "the chat page never loaded";
	ScreenshotFolder folder;
	ASSERT_TRUE(ScreenshotFolder::ShowPainted(w));
	const QImage shot = folder.Take(w, "class-window-topclass");
	ASSERT_FALSE(shot.isNull());
	EXPECT_TRUE(ScreenshotFolder::LooksLikeAWindow(shot));
	// The dark theme behind the left column, and the empty document's tip over the preview.
	EXPECT_TRUE(ScreenshotFolder::IsDark(shot, QPoint(4, shot.height() - 4)));
	// The placeholder's rectangle is mapped into the window's coordinates, which are those the
	// picture is checked in.
	const QRect tip(placeholder->mapTo(w, QPoint(0, 0)), placeholder->size());
	EXPECT_TRUE(shot.rect().contains(tip.center()));
}

} // namespace
