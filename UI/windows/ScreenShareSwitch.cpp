#include "ScreenShareSwitch.h"
#include "BasicMainWindow.h"

#include <QScreen>

#include <enginekit/LiveCoreEngine.h>

namespace
{

ScreenShareSwitch::Factory &ToolbarFactory()
{
	static ScreenShareSwitch::Factory factory;
	return factory;
}

} // namespace

ScreenShareSwitch::ScreenShareSwitch(BasicMainWindow *window) : QObject(window), window(window)
{
}

ScreenShareSwitch::~ScreenShareSwitch()
{
	DeleteToolbar();
}

void ScreenShareSwitch::SetFactory(Factory factory)
{
	ToolbarFactory() = std::move(factory);
}

bool ScreenShareSwitch::HasFactory()
{
	return bool(ToolbarFactory());
}

void ScreenShareSwitch::DeleteToolbar()
{
	delete toolbar.data();
}

QScreen *ScreenShareSwitch::ToolbarScreen() const
{
	return toolbar ? toolbar->screen() : nullptr;
}

void ScreenShareSwitch::Enter(OBSScene current)
{
	if (toolbar || !ToolbarFactory())
		return;
	QWidget *created = ToolbarFactory()(window, current);
	if (!created)
		return;
	obs_source_t *currentSource = current ? obs_scene_get_source(current) : nullptr;
	OBSSourceAutoRelease before = obs_weak_source_get_source(sceneBeforeShare);
	if (currentSource && currentSource != before.Get()) {
		OBSWeakSourceAutoRelease weak = obs_source_get_weak_source(currentSource);
		sceneBeforeShare = weak.Get();
	}
	toolbar = created;
	emit Entered();
}

void ScreenShareSwitch::Leave(bool hasScenes)
{
	// Without any scene there is nothing to go back to.
	if (!hasScenes || !sceneBeforeShare)
		return;
	OBSSourceAutoRelease scene = obs_weak_source_get_source(sceneBeforeShare);
	LiveCoreEngine::GetEngine()->SetCurrentScene(scene, false);
	sceneBeforeShare = nullptr;
}
