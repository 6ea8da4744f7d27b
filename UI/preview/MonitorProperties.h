#pragma once

#include "EngineMetaTypes.h"

#include <QWidget>

#include <obs.hpp>

class QComboBox;
class QLabel;

// The properties panel of a screen capture ("monitor_capture"): the monitors the capture
// source offers, the captured one current. The list is filled once the constructor has
// returned; filling it writes nothing. GUI thread.
class MonitorProperties : public QWidget
{
	Q_OBJECT

public:
	MonitorProperties(QWidget *parent, OBSSceneItem item);
	~MonitorProperties() override;

public slots:
	void OnSetMonitor();
	void on_monitorList_currentIndexChanged(int index);

private:
	QLabel *label = nullptr;
	QComboBox *monitorList = nullptr;
	OBSSource source;
};
