#include "MonitorProperties.h"
#include "OBSApp.h"
#include "PropertyPanelHelpers.h"
#include "ThreadCalls.h"
#include "WidgetHelpers.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>

#include <algorithm>

MonitorProperties::MonitorProperties(QWidget *parent, OBSSceneItem item)
    : QWidget(parent), source(obs_sceneitem_get_source(item))
{
	setObjectName("MonitorProperties");
	auto *layout = new QHBoxLayout(this);
	layout->setSpacing(8);
	label = new QLabel(QTStr("MonitorLabel"), this);
	label->setObjectName("monitorLabel");
	monitorList = CreateListViewComboBox(this, "monitorList");
	monitorList->setMinimumSize(157, 30);
	IgnoreWheel(monitorList);
	layout->addStretch();
	layout->addWidget(label);
	layout->addWidget(monitorList);
	layout->addStretch();
	QMetaObject::connectSlotsByName(this);
	CallLater(this, [this] { OnSetMonitor(); });
}

MonitorProperties::~MonitorProperties() = default;

void MonitorProperties::OnSetMonitor()
{
	const QSignalBlocker blocker(monitorList);
	monitorList->clear();
	obs_properties_t *props = obs_source_properties(source);
	obs_property_t *list = props ? obs_properties_get(props, "monitor") : nullptr;
	if (list && obs_property_list_format(list) == OBS_COMBO_FORMAT_INT) {
		const size_t count = obs_property_list_item_count(list);
		int widest = 0;
		for (size_t i = 0; i < count; ++i) {
			const QString name =
			    QString::fromUtf8(obs_property_list_item_name(list, i));
			monitorList->addItem(name, obs_property_list_item_int(list, i));
			widest =
			    std::max(widest, monitorList->fontMetrics().horizontalAdvance(name));
		}
		// The whole name shows, with the padding and the arrow of the style sheet.
		monitorList->setMinimumWidth(std::max(157, widest + 48));
	}
	OBSDataAutoRelease settings = obs_source_get_settings(source);
	monitorList->setCurrentIndex(
	    monitorList->findData(static_cast<long long>(obs_data_get_int(settings, "monitor"))));
	obs_properties_destroy(props);
}

void MonitorProperties::on_monitorList_currentIndexChanged(int index)
{
	if (monitorList->currentIndex() != index) {
		monitorList->setCurrentIndex(index);
		return;
	}
	if (index >= 0)
		UpdateSourceInt(source, "monitor", index);
}
