/*
 * Keeps a slider and a libobs fader in step: a moved handle writes the fader, and a fader callback
 * leads to a fresh read of it on the way back. Blocking the slider's signals during that read
 * keeps the two directions from chasing each other.
 */
#include "VolumeFaderControl.h"
#include "SliderAbsoluteSetStyle.h"
#include "ThreadCalls.h"

#include <QHBoxLayout>
#include <QMetaObject>
#include <QSignalBlocker>
#include <QSlider>

#include <obs.h>

VolumeFaderControl::VolumeFaderControl(obs_source_t *source_, QWidget *parent)
    : QWidget(parent), source(source_)
{
	fader = obs_fader_create(OBS_FADER_CUBIC);

	slider = new QSlider(Qt::Horizontal, this);
	SliderAbsoluteSetStyle::Apply(slider);
	slider->setRange(0, 100);
	slider->setFixedHeight(14);
	auto *layout = new QHBoxLayout(this);
	layout->setContentsMargins(0, 0, 0, 0);
	layout->addWidget(slider);

	obs_fader_add_callback(fader, &VolumeFaderControl::OnFaderChanged, this);
	obs_fader_attach_source(fader, source);
	connect(slider, &QSlider::valueChanged, this, &VolumeFaderControl::OnSliderChanged);
	OnVolumeChanged();
}

VolumeFaderControl::~VolumeFaderControl()
{
	// The callback holds a raw pointer to this widget, so it is removed before the fader goes.
	obs_fader_remove_callback(fader, &VolumeFaderControl::OnFaderChanged, this);
	obs_fader_destroy(fader);
}

void VolumeFaderControl::OnFaderChanged(void *data, float)
{
	auto *control = static_cast<VolumeFaderControl *>(data);
	// The passed level is dropped: the later call reads the fader itself and so shows its current
	// value.
	CallLater(control, [control] { control->OnVolumeChanged(); });
}

void VolumeFaderControl::OnSliderChanged()
{
	// A handle at 57 sets a deflection of 0.57, which the cubic fader turns into a gain of about
	// 0.19.
	obs_fader_set_deflection(fader, float(slider->value()) * 0.01f);
}

void VolumeFaderControl::OnVolumeChanged()
{
	QSignalBlocker blocker(slider);
	// Rounded: the fader's own value comes back a hair below (57 as 0.5699...), and a
	// handle set back a step would undo each wheel step or key press.
	slider->setValue(qRound(obs_fader_get_deflection(fader) * 100.0f));
}
