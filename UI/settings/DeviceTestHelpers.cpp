#include "DeviceTestHelpers.h"
#include "OBSApp.h"
#include "SourcePanelHost.h"
#include "ToolTipWidget.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QVariant>

bool FillComboFromListProperty(QComboBox *combo, obs_source_t *source, const char *name)
{
	if (!source)
		return false;
	obs_properties_t *props = obs_source_properties(source);
	obs_property_t *list = props ? obs_properties_get(props, name) : nullptr;
	const size_t count = list ? obs_property_list_item_count(list) : 0;
	if (count == 0) {
		obs_properties_destroy(props);
		return false;
	}
	const obs_combo_format format = obs_property_list_format(list);
	for (size_t i = 0; i < count; i++) {
		const char *itemName = obs_property_list_item_name(list, i);
		if (!itemName || !*itemName)
			continue;
		QVariant data;
		if (format == OBS_COMBO_FORMAT_INT)
			data = QVariant::fromValue<qlonglong>(obs_property_list_item_int(list, i));
		else if (format == OBS_COMBO_FORMAT_FLOAT)
			data = obs_property_list_item_float(list, i);
		else if (format == OBS_COMBO_FORMAT_STRING)
			data = QByteArray(obs_property_list_item_string(list, i));
		combo->addItem(QString::fromUtf8(itemName), data);
	}
	obs_properties_destroy(props);

	OBSDataAutoRelease settings = obs_source_get_settings(source);
	QVariant current;
	if (format == OBS_COMBO_FORMAT_INT)
		current = QVariant::fromValue<qlonglong>(obs_data_get_int(settings, name));
	else if (format == OBS_COMBO_FORMAT_FLOAT)
		current = obs_data_get_double(settings, name);
	else if (format == OBS_COMBO_FORMAT_STRING)
		current = QByteArray(obs_data_get_string(settings, name));
	const int index = combo->findData(current, Qt::UserRole, Qt::MatchExactly);
	combo->setCurrentIndex(index < 0 ? 0 : index);
	return true;
}

QString DeviceDataFile(const char *name)
{
	return QCoreApplication::applicationDirPath() + "/" + QString::fromUtf8(name);
}

void ShowDeviceErrorTip(QWidget *button, const char *textKey)
{
	auto *tip = new ToolTipWidget(1, button);
	tip->SetAutoHide(false);
	tip->SetText(QTStr(textKey));
	tip->adjustSize();
	const QPoint corner = button->mapToGlobal(QPoint(0, 0));
	tip->ShowAt(QPoint(corner.x() + button->width() - tip->width(),
			   corner.y() + button->height()));
}

SourcePanelHost *DeviceSettingsHost()
{
	OBSApp *app = App();
	return app ? dynamic_cast<SourcePanelHost *>(app->GetMainWindow()) : nullptr;
}

OBSSceneItem FindCurrentSceneItem(SourcePanelHost *host, const char *sourceName)
{
	OBSSource sceneSource = host ? host->GetCurrentSceneSource() : OBSSource();
	obs_scene_t *scene = obs_scene_from_source(sceneSource);
	return scene ? OBSSceneItem(obs_scene_find_source(scene, sourceName)) : OBSSceneItem();
}
