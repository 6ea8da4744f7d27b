// The share dialog's own scene over a signed-in room client and libobs, with no main window
// to make the share scene: the scene the dialog would ask for never comes.

#include "EngineEventObserve.h"
#include "EventLoopWait.h"
#include "MonitorLiveDialog.h"
#include "TileTestSupport.h"

#include <QCoreApplication>
#include <QPointer>

namespace
{

class ShareDialogSceneTest : public TileFixture
{
protected:
	void SetUp() override
	{
		TileFixture::SetUp();
		ASSERT_TRUE(obs_initialized()) << "needs an X display";
	}
	static bool Removed(obs_scene_t *scene)
	{
		return obs_source_removed(obs_scene_get_source(scene));
	}
	static bool Close(QPointer<MonitorLiveDialog> dialog)
	{
		dialog->close();
		return ProcessEventsUntil([&] {
			QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
			return dialog.isNull();
		});
	}
	// The engine reports a new scene, as it does for any scene added.
	static void ReportNewScene(obs_scene_t *scene)
	{
		IEngineEventHandler *engineSide = EngineEventObserve::Instance();
		engineSide->OnAddSource(OBSSource(obs_scene_get_source(scene)));
		Drain();
	}
};

} // namespace

// The scene shown when the share began is the host's: a share whose own scene never came
// closes without removing it.
TEST_F(ShareDialogSceneTest, AShareWhoseSceneNeverCameLeavesTheHostsSceneAlone)
{
	OBSSceneAutoRelease host = obs_scene_create("Host's lesson");
	QPointer<MonitorLiveDialog> dialog = new MonitorLiveDialog(nullptr, OBSScene(host.Get()));
	EXPECT_FALSE(dialog->ShareScene());
	ASSERT_TRUE(Close(dialog));
	EXPECT_FALSE(Removed(host));
	OBSSourceAutoRelease found = obs_get_source_by_name("Host's lesson");
	EXPECT_TRUE(found);
}

// A scene that was not asked for (here: none was) is not the share's, and stays when the
// share closes.
TEST_F(ShareDialogSceneTest, ASceneTheShareDidNotAskForIsNotItsOwn)
{
	OBSSceneAutoRelease host = obs_scene_create("Host's lesson");
	QPointer<MonitorLiveDialog> dialog = new MonitorLiveDialog(nullptr, OBSScene(host.Get()));
	OBSSceneAutoRelease other = obs_scene_create("Added meanwhile");
	ReportNewScene(other);
	EXPECT_FALSE(dialog->ShareScene());
	EXPECT_FALSE(dialog->ScreenItem());
	ASSERT_TRUE(Close(dialog));
	EXPECT_FALSE(Removed(host));
	EXPECT_FALSE(Removed(other));
}
