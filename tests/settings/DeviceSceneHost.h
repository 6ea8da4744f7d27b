#pragma once

#include "SourcePanelHost.h"

#include <obs.hpp>

// The main window as the device pages ask it: the engine's current scene, and a count of
// the saves asked for.
class DeviceSceneHost : public SourcePanelHost
{
public:
	OBSSource GetCurrentSceneSource() override
	{
		OBSSourceAutoRelease scene = obs_get_output_source(0);
		return OBSSource(scene.Get());
	}
	int GetMediaPlayMode() override { return 0; }
	void SetMediaPlayMode(int) override {}
	void PlayNextMedia() override {}
	bool IsPreviewInteractive() override { return false; }
	void SetPreviewInteractive(bool) override {}
	void OnSaveProject() override { ++saves; }
	int saves = 0;
};
