#pragma once

#include "EngineMetaTypes.h"
#include "SourcePanelHost.h"

#include <QString>
#include <QWidget>

#include <utility>
#include <vector>

// The main window as the property panels see it: the host calls they make, each recorded. The panel under test sits in its layout.
class PropertyWindowStandIn : public QWidget, public SourcePanelHost
{
	Q_OBJECT

public:
	PropertyWindowStandIn();

	OBSSource GetCurrentSceneSource() override;
	int GetMediaPlayMode() override { return playMode; }
	void SetMediaPlayMode(int mode) override { playMode = mode; }
	void PlayNextMedia() override { ++nextMediaCalls; }
	bool IsPreviewInteractive() override { return interactive; }
	void SetPreviewInteractive(bool on) override { interactive = on; }

	// Puts the panel into the window's layout (the window owns it from then on).
	void Show(QWidget *panel);

	std::vector<std::pair<QString, QString>> windowCaptures;
	int mediaManagerOpens = 0;
	std::vector<bool> mediaPlayStatus;
	int documentOpens = 0;
	int documentTips = 0;
	int playMode = 0;
	int nextMediaCalls = 0;
	bool interactive = false;

public slots:
	void OnAddWindowCaptrue(QString windowName, QString windowId) override;
	void OnOpenMediaManager() override;
	void OnMediaPlayStatus(bool playing) override;
	void OnOpenDocument() override;
	void OnUpdateDocumentTip() override;
};
