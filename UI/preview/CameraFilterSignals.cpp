#include "CameraFilterSignals.h"
#include "EngineMetaTypes.h"

#include <QMetaObject>
#include <QObject>

#include <cstring>

void OnSourceFilterAdded(void *panel, calldata_t *data)
{
	OBSSource filter = static_cast<obs_source_t *>(calldata_ptr(data, "filter"));
	QMetaObject::invokeMethod(static_cast<QObject *>(panel), "AddFilter", Qt::QueuedConnection,
				  Q_ARG(OBSSource, filter));
}

void OnSourceFilterRemoved(void *panel, calldata_t *data)
{
	OBSSource filter = static_cast<obs_source_t *>(calldata_ptr(data, "filter"));
	QMetaObject::invokeMethod(static_cast<QObject *>(panel), "RemoveFilter", Qt::AutoConnection,
				  Q_ARG(OBSSource, filter));
}

void ConnectFilterSignals(obs_source_t *source, QObject *panel, OBSSignal &added,
			  OBSSignal &removed)
{
	signal_handler_t *handler = obs_source_get_signal_handler(source);
	added.Connect(handler, "filter_add", OnSourceFilterAdded, panel);
	removed.Connect(handler, "filter_remove", OnSourceFilterRemoved, panel);
}

bool IsFilterOfType(obs_source_t *filter, const char *id)
{
	const char *filterId = filter ? obs_source_get_id(filter) : nullptr;
	return filterId && id && std::strcmp(filterId, id) == 0;
}

obs_source_t *FindFilterOfType(obs_source_t *source, const char *id)
{
	const char *name = obs_source_get_display_name(id);
	if (!source || !name)
		return nullptr;
	obs_source_t *filter = obs_source_get_filter_by_name(source, name);
	// A filter the user named after another type's display name is not ours.
	if (filter && !IsFilterOfType(filter, id)) {
		obs_source_release(filter);
		return nullptr;
	}
	return filter;
}
