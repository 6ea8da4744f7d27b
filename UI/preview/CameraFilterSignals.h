#pragma once

#include "ThreadCalls.h"

#include <obs.hpp>

// The camera source's "filter_add" and "filter_remove" signals, handed to AddFilter(OBSSource)
// and RemoveFilter(OBSSource) of a filter panel (the face-beauty and chroma key panels).
// Both run on whichever thread adds or removes the filter and only take a reference to it
// for the call: additions always come later on the panel's thread, removals at once when
// that thread removes the filter.
template <typename Panel> void OnSourceFilterAdded(void *data, calldata_t *params)
{
	auto *panel = static_cast<Panel *>(data);
	OBSSource filter = static_cast<obs_source_t *>(calldata_ptr(params, "filter"));
	CallLater(panel, [panel, filter] { panel->AddFilter(filter); });
}

template <typename Panel> void OnSourceFilterRemoved(void *data, calldata_t *params)
{
	auto *panel = static_cast<Panel *>(data);
	OBSSource filter = static_cast<obs_source_t *>(calldata_ptr(params, "filter"));
	CallOnThreadOf(panel, [panel, filter] { panel->RemoveFilter(filter); });
}

// Connects both signals of the source to the panel; the connections end with their objects.
template <typename Panel>
void ConnectFilterSignals(obs_source_t *source, Panel *panel, OBSSignal &added,
			  OBSSignal &removed)
{
	signal_handler_t *handler = obs_source_get_signal_handler(source);
	added.Connect(handler, "filter_add", &OnSourceFilterAdded<Panel>, panel);
	removed.Connect(handler, "filter_remove", &OnSourceFilterRemoved<Panel>, panel);
}

// True when the filter is of that type.
bool IsFilterOfType(obs_source_t *filter, const char *id);
// The filter of that type on the source, found by its type's display name (the name the
// engine gives a filter it adds); null when there is none. A new reference.
obs_source_t *FindFilterOfType(obs_source_t *source, const char *id);
