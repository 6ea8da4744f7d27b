#pragma once

#include "EngineMetaTypes.h"
#include "SourcePanelHost.h"

#include <QPoint>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <vector>

class SourceControlWidget;

// The main window as the scene and source panel sees it: the host calls it makes,
// each recorded, and the panel in it (at its right, in a horizontal layout).
// "OnSaveProject" saves through the panel, as the program's windows do, unless told not to.
class PanelWindowStandIn : public QWidget, public SourcePanelHost
{
	Q_OBJECT

public:
	PanelWindowStandIn();
	~PanelWindowStandIn() override;

	SourceControlWidget *Panel() const { return panel; }

	int saves = 0;
	bool saveThroughPanel = true;
	std::vector<bool> emptyCalls;
	std::vector<OBSSceneItem> selectedItems;
	std::vector<QPoint> menuPositions;
	std::vector<bool> mediaStatus;
	// Runs inside OnMediaPlayStatus.
	std::function<void(bool)> onMediaPlayStatus;

	// What the property panels ask; nothing of it is under test here.
	OBSSource GetCurrentSceneSource() override { return nullptr; }
	int GetMediaPlayMode() override { return 0; }
	void SetMediaPlayMode(int) override {}
	void PlayNextMedia() override {}
	bool IsPreviewInteractive() override { return false; }
	void SetPreviewInteractive(bool) override {}

public slots:
	void OnSaveProject() override;
	void OnSceneIsEmpty(bool empty) override;
	void OnSelectSceneItem(OBSSceneItem item, bool select) override;
	void OnAddSourcesMenu(QPoint position) override;
	void OnMediaPlayStatus(bool playing) override;

private:
	SourceControlWidget *panel;
};
