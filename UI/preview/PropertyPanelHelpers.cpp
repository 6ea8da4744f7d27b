/*
 * Lets property panels change single settings of a libobs source, read the limits of its integer
 * properties and prepare their sliders and labels. A write goes through a temporary settings
 * object holding one key, which libobs merges into the source's own. Binding a slider goes the
 * other way: range first, then the stored value, with signals blocked so that showing a value does
 * not write it back.
 */
#include "PropertyPanelHelpers.h"
#include "EngineMetaTypes.h"

#include <QEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QMetaObject>
#include <QObject>
#include <QSignalBlocker>
#include <QSlider>
#include <QWidget>

#include <cstring>

namespace
{

class WheelSink : public QObject
{
public:
	bool eventFilter(QObject *, QEvent *event) override
	{
		return event->type() == QEvent::Wheel;
	}
};

} // namespace

void UpdateSourceInt(obs_source_t *source, const char *key, long long value)
{
	OBSDataAutoRelease settings = obs_data_create();
	obs_data_set_int(settings, key, value);
	obs_source_update(source, settings);
}

void UpdateSourceBool(obs_source_t *source, const char *key, bool value)
{
	OBSDataAutoRelease settings = obs_data_create();
	obs_data_set_bool(settings, key, value);
	obs_source_update(source, settings);
}

void UpdateSourceString(obs_source_t *source, const char *key, const char *value)
{
	OBSDataAutoRelease settings = obs_data_create();
	obs_data_set_string(settings, key, value);
	obs_source_update(source, settings);
}

bool GetIntegerProperty(obs_source_t *source, const char *name, IntRange &range)
{
	obs_properties_t *props = source ? obs_source_properties(source) : nullptr;
	obs_property_t *property = props ? obs_properties_get(props, name) : nullptr;
	const bool integer = property && obs_property_get_type(property) == OBS_PROPERTY_INT;
	if (integer) {
		// The property belongs to props, so its limits are copied out before props is destroyed.
		// On failure range keeps what the caller put there.
		range.minimum = obs_property_int_min(property);
		range.maximum = obs_property_int_max(property);
		range.step = obs_property_int_step(property);
	}
	obs_properties_destroy(props);
	return integer;
}

bool BindOpacitySlider(obs_source_t *colorFilter, QSlider *slider, QLabel *percentLabel)
{
	IntRange range;
	if (!GetIntegerProperty(colorFilter, "opacity", range))
		return false;
	OBSDataAutoRelease settings = obs_source_get_settings(colorFilter);
	const int value = int(obs_data_get_int(settings, "opacity"));
	const QSignalBlocker blocker(slider);
	slider->setEnabled(true);
	// The range must come before the value, since a slider clamps to its current range: with Qt's
	// initial 0 to 99, a value of 100 would show as 99.
	slider->setRange(range.minimum, range.maximum);
	slider->setPageStep(range.step);
	slider->setValue(value);
	percentLabel->setText(QString("%1%").arg(value));
	return true;
}

bool IsSourceKind(obs_source_t *source, const char *id)
{
	const char *kind = source ? obs_source_get_id(source) : nullptr;
	return kind && std::strcmp(kind, id) == 0;
}

QString FileNamePart(const QString &path)
{
	// Without a '/' lastIndexOf gives -1, so mid(0) returns the whole path. "a/b.png" gives index
	// 1 and mid(2), "b.png"; a path ending in '/' gives an empty name.
	return path.mid(path.lastIndexOf('/') + 1);
}

void KeepPercentWidth(QWidget *label)
{
	label->setMinimumSize(label->fontMetrics().size(Qt::TextSingleLine, "100%"));
}

void IgnoreWheel(QWidget *widget)
{
	// One filter serves all widgets and, being static, outlives the panels. StrongFocus leaves out
	// focus by wheel.
	static WheelSink sink;
	widget->setFocusPolicy(Qt::StrongFocus);
	widget->installEventFilter(&sink);
}
