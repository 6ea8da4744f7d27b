#include "PreviewEditState.h"

void PreviewEditState::SetScene(OBSScene scene)
{
	if (scene.Get() == writtenScene)
		return;
	writtenScene = scene.Get();
	OBSScene previous;
	{
		std::lock_guard<std::mutex> lock(mutex);
		previous = state.scene;
		state.scene = scene;
	}
	// The previous scene's last reference may go here, outside the lock.
}

void PreviewEditState::SetCanvasScale(float scale)
{
	std::lock_guard<std::mutex> lock(mutex);
	state.canvasScale = scale;
}

void PreviewEditState::SetInteractive(bool interactive)
{
	std::lock_guard<std::mutex> lock(mutex);
	state.interactive = interactive;
}

PreviewEditSnapshot PreviewEditState::Snapshot() const
{
	std::lock_guard<std::mutex> lock(mutex);
	return state;
}
