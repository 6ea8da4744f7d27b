#pragma once

#include "EngineMetaTypes.h"
#include "ThreadCalls.h"

#include <obs.hpp>

#include <QString>

class QLabel;
class QObject;
class QSlider;
class QWidget;

// What the source property panels share. GUI thread unless said.

// libobs's "filter_add" of a panel's source (connected with the panel as its data), on
// whichever thread adds the filter: hands the new filter to the panel's InitFilter(OBSSource)
// on the panel's thread.
template <typename Panel> void FilterAddCallback(void *data, calldata_t *params)
{
	auto *filter = static_cast<obs_source_t *>(calldata_ptr(params, "filter"));
	if (!filter)
		return;
	auto *panel = static_cast<Panel *>(data);
	OBSSource added(filter);
	CallOnThreadOf(panel, [panel, added] { panel->InitFilter(added); });
}

// Writes settings into the source and has it apply them: only the keys given change, so a
// panel writes one setting at a time and keeps no copy of what the source stores.
void UpdateSourceInt(obs_source_t *source, const char *key, long long value);
void UpdateSourceBool(obs_source_t *source, const char *key, bool value);
void UpdateSourceString(obs_source_t *source, const char *key, const char *value);

// The range of an integer property of the source; false when the source has no such
// property or it is not an integer one.
struct IntRange {
	int minimum = 0;
	int maximum = 0;
	int step = 1;
};
bool GetIntegerProperty(obs_source_t *source, const char *name, IntRange &range);

// Binds an opacity slider to a colour filter whose "opacity" is an integer property: the
// slider is enabled with the property's range and step and the filter's value, shown as
// "n%" in the label, without emitting valueChanged. False (the slider left as it was) when
// the filter has no such property.
bool BindOpacitySlider(obs_source_t *colorFilter, QSlider *slider, QLabel *percentLabel);

// True for a source of that kind.
bool IsSourceKind(obs_source_t *source, const char *id);

// The part of a path after its last '/'.
QString FileNamePart(const QString &path);

// A percent label never shrinks below the single-line size of "100%" in its font.
void KeepPercentWidth(QWidget *label);

// Scrolling over a setting panel never changes a setting: wheel events over the widget
// (a combo box or a slider) go nowhere.
void IgnoreWheel(QWidget *widget);
