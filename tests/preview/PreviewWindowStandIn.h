#pragma once

#include "PreviewHost.h"

#include <QWidget>

#include <obs.hpp>

#include <atomic>
#include <string>

class BasicPreview;

// The main window as the preview sees it: the engine's current scene, the selected item
// highest first (as the source list's rows), the first visible item of the document id,
// and the canvas laid out in the preview, drawn by a draw callback that then draws the
// preview's overlay, as the program's window does.
class PreviewWindowStandIn : public QWidget, public PreviewHost
{
	Q_OBJECT

public:
	// The preview at a fixed logical size, with a margin of 12.
	explicit PreviewWindowStandIn(QSize previewSize = QSize(960, 540));
	~PreviewWindowStandIn() override;

	BasicPreview *Preview() const { return preview; }

	OBSScene GetCurrentScene() override;
	OBSSource GetCurrentSceneSource() override;
	OBSSceneItem GetSelectedSceneItem() override;
	OBSSceneItem GetVisibleDocumentItem() override;

	// When set, the source handed out as the current scene's (a recorder of the mouse).
	OBSSource sceneSourceOverride;
	std::string documentId = "document_source";

private:
	void LayOutCanvas();
	static void DrawPreview(void *data, uint32_t cx, uint32_t cy);

	BasicPreview *preview;
	// What the draw callback reads on the graphics thread.
	std::atomic<int> originX{0};
	std::atomic<int> originY{0};
	std::atomic<float> scale{0.0f};
};
