/*
 * Runs the preview tests on one engine and one window, which a global environment starts before
 * the first test and closes after the last. Tests speak in canvas coordinates; the mouse helpers
 * turn these into Qt events for the preview, or for mouseTarget when it is set. As the stage is
 * shared, SetUp puts settings back and TearDown empties the scene, so that one test does not show
 * in the next.
 */
#include "PreviewFixture.h"
#include "BasicPreview.h"
#include "EngineEventObserve.h"
#include "EngineTestSupport.h"
#include "MouseRecorderSource.h"
#include "OBSApp.h"
#include "PreviewWindowStandIn.h"
#include "RoomHelpers.h"
#include "RoomManager.h"
#include "ScopedXdgRoots.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <QX11Info>

#include "enginekit/LiveCoreEngine.h"

#include <memory>

namespace
{

// The configuration outlives a single test, so a snapping key that a test changes must be listed
// here to be put back.
const char *const snapKeys[] = {"SnappingEnabled", "ScreenSnapping", "SourceSnapping",
				"CenterSnapping", "SnapDistance"};

// The engine started once for the test program, on a 1920 x 1080 canvas, and the window.
class PreviewStage : public ::testing::Environment
{
public:
	// The display is passed as a function, not a value: this constructor runs during static
	// initialisation, before main can have made the QApplication that QX11Info::display() needs.
	PreviewStage() : libobs(true, [] { return QX11Info::display(); }) {}

	void SetUp() override
	{
		libobs.SetUp();
		// A failed ASSERT inside the nested SetUp only returns from that call, so it has to be
		// checked here before the engine is started.
		if (::testing::Test::HasFatalFailure())
			return;
		roots = std::make_unique<ScopedXdgRoots>();
		LiveCoreEngine *engine = LiveCoreEngine::GetEngine();
		ASSERT_TRUE(engine->InitEngine(EngineEventObserve::Instance(),
					       TestStartParams("RevaVeruvoviz.ini", "preview")));
		// Written once InitEngine has run and before ResetVideo, which sets up video with this
		// size.
		config_set_uint(engine->Config(), "SimpleOutput", "OutputCX", 1920);
		config_set_uint(engine->Config(), "SimpleOutput", "OutputCY", 1080);
		ASSERT_EQ(engine->ResetVideo(), 0);
		RegisterMouseRecorder();
		window = std::make_unique<PreviewWindowStandIn>();
		App()->SetMainWindow(window.get());
		window->show();
		ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
	}

	void TearDown() override
	{
		// Undone in reverse: the window goes while the engine still runs, the engine closes before
		// libobs, and the folders go last.
		App()->SetMainWindow(nullptr);
		window.reset();
		LiveCoreEngine::GetEngine()->CloseEngine();
		libobs.TearDown();
		roots.reset();
	}

	// Driven by the stage instead of being registered with gtest, so libobs is up before the
	// engine starts and goes down after it closes.
	EngineTestEnvironment libobs;
	std::unique_ptr<ScopedXdgRoots> roots;
	std::unique_ptr<PreviewWindowStandIn> window;
};

PreviewStage *const stage =
    static_cast<PreviewStage *>(::testing::AddGlobalTestEnvironment(new PreviewStage));

void SendMouse(BasicPreview *preview, QEvent::Type type, float x, float y, Qt::MouseButton button,
	       Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers)
{
	// Canvas units become widget pixels at half size: a press at (200.4, 300.4) lands at (100.2,
	// 150.2). The fraction stays in the local position; only the global one is rounded, here from
	// (100, 150).
	const QPointF local(double(x) * 0.5, double(y) * 0.5);
	QMouseEvent event(type, local, preview->mapToGlobal(local.toPoint()), button, buttons,
			  modifiers);
	QApplication::sendEvent(preview, &event);
}

bool RemoveItem(obs_scene_t *, obs_sceneitem_t *item, void *)
{
	obs_sceneitem_remove(item);
	return true;
}

} // namespace

// Still in use when TearDown sends its release, and cleared only by the next SetUp, so a widget
// set here must live until then or be reset to null by the test.
BasicPreview *PreviewFixture::mouseTarget = nullptr;

void PreviewFixture::SetUp()
{
	ASSERT_TRUE(stage->window) << "the engine did not start";
	SetLiveScene(0);
	mouseTarget = nullptr;
	Preview()->SetInteractive(false);
	Window()->sceneSourceOverride = nullptr;
	Window()->documentId = "document_source";
	config_t *config = App()->GetGlobalConfig();
	// Removing the value, rather than writing one, lets the configuration's default apply again.
	for (const char *key : snapKeys)
		config_remove_value(config, "BasicWindow", key);
	TakeMouseInput();
}

void PreviewFixture::TearDown()
{
	// Ends any gesture a failed test left open.
	Release(0, 0);
	obs_scene_enum_items(Scene(), RemoveItem, nullptr);
	Drain();
	TakeMouseInput();
}

PreviewWindowStandIn *PreviewFixture::Window()
{
	return stage->window.get();
}

BasicPreview *PreviewFixture::Preview()
{
	return stage->window->Preview();
}

OBSScene PreviewFixture::Scene()
{
	return stage->window->GetCurrentScene();
}

void PreviewFixture::SetLiveScene(int kind)
{
	// Kept in the RoomManager singleton, so it lasts beyond the test; SetUp sets it back to 0.
	Helpers(*RoomManager::GetInstance()).shared.loginData.liveSceneKind = kind;
}

void PreviewFixture::Drain()
{
	for (int pass = 0; pass < 5; ++pass)
		QCoreApplication::processEvents();
}

obs_sceneitem_t *PreviewFixture::AddItem(const char *id, const char *name, obs_data_t *settings)
{
	OBSScene scene = Scene();
	OBSSourceAutoRelease source =
	    LiveCoreEngine::GetEngine()->AddSource(scene, id, name, settings, true);
	EXPECT_TRUE(source) << id;
	// A failure is already recorded by the EXPECT; the null lets AddSolid and AddBoard skip the
	// positioning and hand it on to the test.
	return source ? obs_scene_sceneitem_from_source(scene, source) : nullptr;
}

obs_sceneitem_t *PreviewFixture::AddSolid(const char *name, float x, float y, int w, int h,
					  uint32_t rgb)
{
	OBSDataAutoRelease settings = obs_data_create();
	obs_data_set_int(settings, "color", rgb);
	obs_data_set_int(settings, "width", w);
	obs_data_set_int(settings, "height", h);
	obs_sceneitem_t *item = AddItem("korvo_test_solid", name, settings);
	vec2 pos;
	vec2_set(&pos, x, y);
	if (item)
		obs_sceneitem_set_pos(item, &pos);
	return item;
}

obs_sceneitem_t *PreviewFixture::AddBoard(const char *name, float x, float y, int w, int h)
{
	OBSDataAutoRelease settings = obs_data_create();
	obs_data_set_int(settings, "width", w);
	obs_data_set_int(settings, "height", h);
	obs_sceneitem_t *item = AddItem(mouseRecorderId, name, settings);
	vec2 pos;
	vec2_set(&pos, x, y);
	if (item)
		obs_sceneitem_set_pos(item, &pos);
	return item;
}

void PreviewFixture::Press(float x, float y, Qt::MouseButton button,
			   Qt::KeyboardModifiers modifiers)
{
	// Qt counts the pressed button among the held ones during a press, but no longer during its
	// release, so Press passes it twice and Release passes NoButton.
	SendMouse(mouseTarget ? mouseTarget : Preview(), QEvent::MouseButtonPress, x, y, button,
		  button, modifiers);
}

void PreviewFixture::Move(float x, float y, Qt::MouseButtons held, Qt::KeyboardModifiers modifiers)
{
	SendMouse(mouseTarget ? mouseTarget : Preview(), QEvent::MouseMove, x, y, Qt::NoButton,
		  held, modifiers);
}

void PreviewFixture::Release(float x, float y, Qt::MouseButton button,
			     Qt::KeyboardModifiers modifiers)
{
	SendMouse(mouseTarget ? mouseTarget : Preview(), QEvent::MouseButtonRelease, x, y, button,
		  Qt::NoButton, modifiers);
}

void PreviewFixture::Click(float x, float y, Qt::KeyboardModifiers modifiers)
{
	Press(x, y, Qt::LeftButton, modifiers);
	Release(x, y, Qt::LeftButton, modifiers);
}

void PreviewFixture::Drag(float fromX, float fromY, float toX, float toY,
			  Qt::KeyboardModifiers modifiers)
{
	Press(fromX, fromY, Qt::LeftButton, modifiers);
	// Drag(200, 300, 1000, 300) moves to (600, 300) and then (1000, 300), so the preview sees a
	// held move on the way before the one at the end.
	Move((fromX + toX) * 0.5f, (fromY + toY) * 0.5f, Qt::LeftButton, modifiers);
	Move(toX, toY, Qt::LeftButton, modifiers);
	Release(toX, toY, Qt::LeftButton, modifiers);
}

void PreviewFixture::SelectOnly(obs_sceneitem_t *keep)
{
	struct Visit {
		static bool Item(obs_scene_t *, obs_sceneitem_t *item, void *param)
		{
			// Items other than the given one are deselected; a null argument clears the whole
			// selection.
			obs_sceneitem_select(item, item == param);
			return true;
		}
	};
	obs_scene_enum_items(Scene(), Visit::Item, keep);
}

vec2 PreviewFixture::Pos(obs_sceneitem_t *item)
{
	vec2 pos;
	obs_sceneitem_get_pos(item, &pos);
	return pos;
}

vec2 PreviewFixture::Scale(obs_sceneitem_t *item)
{
	vec2 scale;
	obs_sceneitem_get_scale(item, &scale);
	return scale;
}
