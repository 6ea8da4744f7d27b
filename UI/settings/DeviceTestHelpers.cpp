/*
 * Does the libobs work that the device pages have in common: listing a source property in a combo
 * box, writing the chosen device back and finding items in the current scene. Filling and choosing
 * pair up: the data stored with a combo entry is what ApplyDeviceChoice later reads as the device
 * id. The tip and file helpers stand apart and keep no state.
 */
#include "DeviceTestHelpers.h"
#include "OBSApp.h"
#include "SourcePanelHost.h"
#include "ToolTipWidget.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QVariant>

namespace
{

// A list value as combo data, by the list's format: an integer, a double or the text's bytes.
template <typename Int, typename Float, typename Text>
QVariant ListValue(obs_combo_format format, Int integer, Float real, Text text)
{
	// The getters are passed as callables so that only the one that fits the format runs.
	if (format == OBS_COMBO_FORMAT_INT)
		return QVariant::fromValue<qlonglong>(integer());
	if (format == OBS_COMBO_FORMAT_FLOAT)
		return real();
	if (format == OBS_COMBO_FORMAT_STRING)
		return QByteArray(text());
	return QVariant();
}

} // namespace

bool FillComboFromListProperty(QComboBox *combo, obs_source_t *source, const char *name)
{
	if (!source)
		return false;
	obs_properties_t *props = obs_source_properties(source);
	obs_property_t *list = props ? obs_properties_get(props, name) : nullptr;
	const size_t count = list ? obs_property_list_item_count(list) : 0;
	if (count == 0) {
		// obs_properties_destroy accepts null, so this covers a source without properties as well
		// as a missing or empty list.
		obs_properties_destroy(props);
		return false;
	}
	const obs_combo_format format = obs_property_list_format(list);
	for (size_t i = 0; i < count; i++) {
		const char *itemName = obs_property_list_item_name(list, i);
		if (!itemName || !*itemName)
			continue;
		combo->addItem(QString::fromUtf8(itemName),
			       ListValue(
				   format, [&] { return obs_property_list_item_int(list, i); },
				   [&] { return obs_property_list_item_float(list, i); },
				   [&] { return obs_property_list_item_string(list, i); }));
	}
	obs_properties_destroy(props);

	OBSDataAutoRelease settings = obs_source_get_settings(source);
	const QVariant current = ListValue(
	    format, [&] { return obs_data_get_int(settings, name); },
	    [&] { return obs_data_get_double(settings, name); },
	    [&] { return obs_data_get_string(settings, name); });
	// Both sides went through ListValue with the same format, so their variant types agree and an
	// exact match can succeed. A current device that has left the list gives -1 and selects entry
	// 0; the source's setting is not touched here.
	const int index = combo->findData(current, Qt::UserRole, Qt::MatchExactly);
	combo->setCurrentIndex(index < 0 ? 0 : index);
	return true;
}

void ApplyDeviceChoice(obs_source_t *source, const QComboBox *combo, int index,
		       SourcePanelHost *host)
{
	if (!source)
		return;
	const QByteArray id = combo->itemData(index).toByteArray();
	OBSDataAutoRelease settings = obs_data_create();
	obs_data_set_string(settings, "device_id", id.constData());
	obs_source_update(source, settings);
	if (host)
		host->OnSaveProject();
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
	// Sized first, because the position uses the tip's width: a button at x 500, 78 wide, puts a
	// tip 200 wide at 378, so both end at 578.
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
	// The local keeps the scene source referenced during the lookup, as obs_scene_from_source adds
	// no reference. The item found is borrowed too, and the returned OBSSceneItem takes its own.
	OBSSource sceneSource = host ? host->GetCurrentSceneSource() : OBSSource();
	obs_scene_t *scene = obs_scene_from_source(sceneSource);
	return scene ? OBSSceneItem(obs_scene_find_source(scene, sourceName)) : OBSSceneItem();
}
