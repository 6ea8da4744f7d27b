#include "PropertyPanelFixture.h"
#include "EngineEventObserve.h"
#include "EngineTestSupport.h"
#include "OBSApp.h"
#include "RoomHelpers.h"
#include "RoomManager.h"

#include <QCoreApplication>
#include <QTest>

#include "enginekit/LiveCoreEngine.h"

namespace
{

// Registered during static initialisation, before the tests run; GoogleTest owns the object, and
// the variable exists only to make the call happen.
const auto *const environment =
    ::testing::AddGlobalTestEnvironment(new EngineTestEnvironment(true));

} // namespace

void PropertyPanelFixture::SetUp()
{
	roots = std::make_unique<ScopedXdgRoots>();
	engine = LiveCoreEngine::GetEngine();
	// The login data belongs to a singleton and would otherwise keep the previous test's kind.
	SetLiveScene(0);
	ASSERT_TRUE(
	    engine->InitEngine(EngineEventObserve::Instance(),
			       TestStartParams("RevaVeruvoviz.ini", "revaveruvoviz-props")));
	window = std::make_unique<PropertyWindowStandIn>();
	window->resize(960, 200);
	App()->SetMainWindow(window.get());
	Drain();
}

void PropertyPanelFixture::TearDown()
{
	// The application must drop its pointer before the window is destroyed.
	App()->SetMainWindow(nullptr);
	window.reset();
	// Deferred deletions of the window's widgets run while the engine is still up.
	Drain();
	engine->CloseEngine();
	Drain();
	roots.reset();
}

void PropertyPanelFixture::SetLiveScene(int kind)
{
	Helpers(*RoomManager::GetInstance()).shared.loginData.liveSceneKind = kind;
}

void PropertyPanelFixture::Drain()
{
	for (int pass = 0; pass < 5; ++pass) {
		QCoreApplication::processEvents();
		// Deferred deletions are sent explicitly, because processEvents alone does not carry them
		// out here.
		QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
	}
}

OBSScene PropertyPanelFixture::CurrentScene() const
{
	OBSSourceAutoRelease source = obs_get_output_source(ChannelScene);
	return obs_scene_from_source(source);
}

OBSSceneItem PropertyPanelFixture::AddItem(const char *id, const char *name, obs_data_t *settings)
{
	OBSScene scene = CurrentScene();
	OBSSourceAutoRelease source = engine->AddSource(scene, id, name, settings, true);
	EXPECT_TRUE(source) << id;
	return source ? obs_scene_sceneitem_from_source(scene, source) : nullptr;
}

OBSSource PropertyPanelFixture::AddFilter(obs_source_t *source, const char *id)
{
	OBSSourceAutoRelease filter = engine->AddSourceFilter(source, id, nullptr, false);
	EXPECT_TRUE(filter) << id;
	return OBSSource(filter.Get());
}

OBSDataAutoRelease PropertyPanelFixture::Settings(obs_source_t *source)
{
	return obs_source_get_settings(source);
}

void PropertyPanelFixture::ShowPanel(QWidget *panel)
{
	window->Show(panel);
	window->show();
	ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
	Drain();
}
