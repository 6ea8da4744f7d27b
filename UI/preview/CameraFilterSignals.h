#pragma once

#include <obs.hpp>

class QObject;

// The camera source's "filter_add" and "filter_remove" signals, handed to the slots
// AddFilter(OBSSource) and RemoveFilter(OBSSource) of a filter panel (the face-beauty and
// chroma key panels). Both run on whichever thread adds or removes the filter and only take
// a reference to it for the call: additions are always queued to the GUI thread, removals
// go with an automatic connection (direct when the GUI thread removes the filter).
// The parameter is the panel as a QObject.
void OnSourceFilterAdded(void *panel, calldata_t *data);
void OnSourceFilterRemoved(void *panel, calldata_t *data);

// Connects both signals of the source to the panel; the connections end with their objects.
void ConnectFilterSignals(obs_source_t *source, QObject *panel, OBSSignal &added,
			  OBSSignal &removed);

// True when the filter is of that type.
bool IsFilterOfType(obs_source_t *filter, const char *id);
// The filter of that type on the source, found by its type's display name (the name the
// engine gives a filter it adds); null when there is none. A new reference.
obs_source_t *FindFilterOfType(obs_source_t *source, const char *id);
