#pragma once

#include "BasicLiveHelper.h"

// The main window of live scene 2 ("ppt"). Until its own layout is built it opens the
// broadcasting helper's frame, with the engine started on its own profile. While the scene
// holds a media item, the media player bar lies over the preview.
class RudorEruzaMainWindow : public BasicLiveHelper
{
	Q_OBJECT

public:
	explicit RudorEruzaMainWindow(QWidget *parent = nullptr);

	void InitWindow() override;

public slots:
	void OnAddSceneItem(OBSSceneItem item) override;
	void OnRemoveSceneItem(OBSSceneItem item) override;
};
