/*
 * Fills a modal menu from the "window" list of the window_capture properties and posts the chosen
 * name and id to the window as a queued call.
 */
#include "WindowCapturePicker.h"
#include "OBSApp.h"

#include <QAction>
#include <QMenu>
#include <QMetaObject>
#include <QPoint>

#include <obs.hpp>

void ExecWindowCapturePicker(QWidget *window, const QPoint &globalPos)
{
	QMenu menu(window);
	menu.setObjectName("windowPicker");
	obs_properties_t *props = obs_get_source_properties("window_capture");
	obs_property_t *list = props ? obs_properties_get(props, "window") : nullptr;
	const size_t count = list ? obs_property_list_item_count(list) : 0;
	for (size_t i = 0; i < count; ++i) {
		const QString name = QString::fromUtf8(obs_property_list_item_name(list, i));
		const QString id = QString::fromUtf8(obs_property_list_item_string(list, i));
		QAction *action = menu.addAction(name);
		// The lambda holds its own copies of name and id, so the queued call doesn't depend on the
		// property list, which is destroyed before the menu opens.
		QObject::connect(action, &QAction::triggered, window, [window, name, id]() {
			QMetaObject::invokeMethod(window, "OnAddWindowCaptrue",
						  Qt::QueuedConnection, Q_ARG(QString, name),
						  Q_ARG(QString, id));
		});
	}
	obs_properties_destroy(props);
	if (count == 0)
		menu.addAction(QTStr("NoWindowToCapture"))->setEnabled(false);
	menu.exec(globalPos);
}
