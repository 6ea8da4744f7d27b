/*
 * Does the groundwork the preview tests share: settling Qt's queues, setting the live scene kind
 * and adding sources through the engine.
 */
#include "PreviewTestSupport.h"
#include "RoomHelpers.h"
#include "RoomManager.h"

#include <QCoreApplication>

#include <gtest/gtest.h>
#include <obs.hpp>

#include "enginekit/LiveCoreEngine.h"

void PreviewTestSupport::Drain()
{
	// Handled events can post new ones, so one pass is not enough; the fixed count keeps events
	// that repost themselves from hanging a test.
	for (int pass = 0; pass < 5; ++pass) {
		QCoreApplication::processEvents();
		QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
	}
}

void PreviewTestSupport::SetLiveScene(int kind)
{
	Helpers(*RoomManager::GetInstance()).shared.loginData.liveSceneKind = kind;
}

obs_sceneitem_t *PreviewTestSupport::AddSource(LiveCoreEngine *engine, obs_scene_t *scene,
					       const char *id, const char *name,
					       obs_data_t *settings)
{
	OBSSourceAutoRelease source = engine->AddSource(scene, id, name, settings, true);
	EXPECT_TRUE(source) << id;
	if (!source)
		return nullptr;
	// The finder hands out a reference of its own; the scene keeps the item.
	OBSSceneItemAutoRelease item = obs_scene_sceneitem_from_source(scene, source);
	return item.Get();
}
