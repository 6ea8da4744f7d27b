/*
 * Stands in for the program's window around an edge-to-edge panel and appends what the panel
 * reports to public vectors in call order, for tests to compare.
 */
#include "PanelWindowStandIn.h"
#include "SourceControlWidget.h"

#include <QHBoxLayout>

PanelWindowStandIn::PanelWindowStandIn()
{
	panel = new SourceControlWidget(this);
	auto *layout = new QHBoxLayout(this);
	layout->setContentsMargins(0, 0, 0, 0);
	layout->setSpacing(0);
	layout->addWidget(panel);
}

PanelWindowStandIn::~PanelWindowStandIn() = default;

void PanelWindowStandIn::OnSaveProject()
{
	// Counted even when saveThroughPanel is false.
	++saves;
	if (saveThroughPanel)
		panel->SaveProject();
}

void PanelWindowStandIn::OnSceneIsEmpty(bool empty)
{
	emptyCalls.push_back(empty);
}

void PanelWindowStandIn::OnSelectSceneItem(OBSSceneItem item, bool select)
{
	// Deselections leave no trace, so this is a log of selections, not the current selection.
	if (select)
		selectedItems.push_back(item);
}

void PanelWindowStandIn::OnAddSourcesMenu(QPoint position)
{
	menuPositions.push_back(position);
}

void PanelWindowStandIn::OnMediaPlayStatus(bool playing)
{
	mediaStatus.push_back(playing);
	if (onMediaPlayStatus)
		onMediaPlayStatus(playing);
}
