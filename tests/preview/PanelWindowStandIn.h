#pragma once

#include "EngineMetaTypes.h"

#include <QPoint>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <vector>

class SourceControlWidget;

// The main window as the scene and source panel sees it: the slots it invokes by name,
// each recorded, and the panel in it (at its right, in a horizontal layout).
// "OnSaveProject" saves through the panel, as the program's windows do, unless told not to.
class PanelWindowStandIn : public QWidget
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

public slots:
	void OnSaveProject();
	void OnSceneIsEmpty(bool empty);
	void OnSelectSceneItem(OBSSceneItem item, bool select);
	void OnAddSourcesMenu(QPoint position);
	void OnMediaPlayStatus(bool playing);

private:
	SourceControlWidget *panel;
};
