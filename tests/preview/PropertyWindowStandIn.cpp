/*
 * Records a property panel's host calls as counts and lists that a test reads back, and answers
 * its scene query from output channel 0.
 */
#include "PropertyWindowStandIn.h"

#include <QVBoxLayout>

#include "enginekit/IEngineEventHandler.h"

PropertyWindowStandIn::PropertyWindowStandIn()
{
	setObjectName("propertyWindow");
	auto *layout = new QVBoxLayout(this);
	layout->setContentsMargins(0, 0, 0, 0);
	layout->setSpacing(0);
}

OBSSource PropertyWindowStandIn::GetCurrentSceneSource()
{
	// obs_get_output_source adds a reference, which the auto-release wrapper drops on return; the
	// returned OBSSource holds its own.
	OBSSourceAutoRelease scene = obs_get_output_source(0);
	return OBSSource(scene.Get());
}

void PropertyWindowStandIn::Show(QWidget *panel)
{
	layout()->addWidget(panel);
}

void PropertyWindowStandIn::OnAddWindowCaptrue(QString windowName, QString windowId)
{
	windowCaptures.emplace_back(windowName, windowId);
}

void PropertyWindowStandIn::OnOpenMediaManager()
{
	++mediaManagerOpens;
}

void PropertyWindowStandIn::OnMediaPlayStatus(bool playing)
{
	mediaPlayStatus.push_back(playing);
}

void PropertyWindowStandIn::OnOpenDocument()
{
	++documentOpens;
}

void PropertyWindowStandIn::OnUpdateDocumentTip()
{
	++documentTips;
}
