/*
 * Ties the microphone page to one source, fetched at construction and held for the page's life.
 * User changes go to that source or its filters, while the source's mute signal arrives on a
 * libobs thread and is passed to the page's thread before it touches the button. Construction
 * order matters: the widgets are built first, then filled from the source and its filters, and the
 * user's signals are connected last, so that loading writes nothing back. One flag, false in RTC
 * output, decides whether the filters are shown, loaded and connected.
 */
#include "InputAudioTestControl.h"
#include "AudioCalls.h"
#include "DeviceTestHelpers.h"
#include "OBSApp.h"
#include "SliderAbsoluteSetStyle.h"
#include "SourcePanelHost.h"
#include "ThreadCalls.h"
#include "VolumeFaderControl.h"
#include "VolumeMeterControl.h"
#include "WidgetHelpers.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include <enginekit/LiveCoreEngine.h>

#include <cmath>

namespace
{

// The filter on the source named after the display name of the type, as the engine names
// the filters it adds.
OBSSource FindFilterByType(obs_source_t *source, const char *typeId)
{
	// The display name is null for a type that is not registered. A filter renamed since it was
	// added is not found.
	const char *name = obs_source_get_display_name(typeId);
	if (!source || !name)
		return OBSSource();
	// The lookup returns a new reference, which the auto-release drops; the returned OBSSource
	// holds its own.
	OBSSourceAutoRelease filter = obs_source_get_filter_by_name(source, name);
	return OBSSource(filter.Get());
}

} // namespace

InputAudioTestControl::InputAudioTestControl(SourcePanelHost *host, QWidget *parent)
    : QWidget(parent), host(host), source(GetOutputChannelSource(ChannelMicrophone))
{
	const bool withFilters = LiveCoreEngine::GetEngine()->GetOutputMode() != OutputModeRTC;
	BuildForm(withFilters);

	// Connected after BuildForm, because the handler ends in OnVolumeMuted, which uses muteButton.
	signal_handler_connect(obs_source_get_signal_handler(source), "mute", OnSourceMuted, this);

	MakeListViewComboBox(micCombo);
	// With no list to show, a single entry without data stands in; choosing it sends an empty
	// device id.
	if (!FillComboFromListProperty(micCombo, source, "device_id"))
		micCombo->addItem(QTStr("DeviceEmpty"));
	if (withFilters)
		LoadFilters();

	// activated fires only for a choice by the user, not for setCurrentIndex.
	connect(micCombo, QOverload<int>::of(&QComboBox::activated), this,
		&InputAudioTestControl::on_micCombo_activated);
	connect(muteButton, &QPushButton::clicked, this,
		&InputAudioTestControl::on_muteButton_clicked);
	connect(audioErrorBtn, &QPushButton::clicked, this,
		&InputAudioTestControl::on_audioErrorBtn_clicked);
	if (withFilters) {
		connect(noiseSlider, &QSlider::valueChanged, this,
			&InputAudioTestControl::on_noiseSlider_valueChanged);
		connect(gainSlider, &QSlider::valueChanged, this,
			&InputAudioTestControl::on_gainSlider_valueChanged);
	}
}

InputAudioTestControl::~InputAudioTestControl()
{
	// The callback and the data must equal those given to signal_handler_connect, or the source
	// would go on calling a destroyed page.
	signal_handler_disconnect(obs_source_get_signal_handler(source), "mute", OnSourceMuted,
				  this);
}

void InputAudioTestControl::BuildForm(bool withFilters)
{
	auto *title = new QLabel(QTStr("Micphone"), this);
	title->setObjectName("micLabel");
	micCombo = new QComboBox(this);
	micCombo->setObjectName("micCombo");
	micCombo->setMinimumSize(298, 32);
	// Routes the combo box's events through eventFilter, which drops the wheel.
	micCombo->installEventFilter(this);

	meter = new VolumeMeterControl(source, this);
	fader = new VolumeFaderControl(source, this);
	muteButton = new QPushButton(this);
	muteButton->setObjectName("muteButton");
	muteButton->setCheckable(true);
	muteButton->setFixedSize(24, 24);
	muteButton->setChecked(source && obs_source_muted(source));
	audioErrorBtn = new QPushButton(QTStr("InputDevicesError"), this);
	audioErrorBtn->setObjectName("audioErrorBtn");
	audioErrorBtn->setMinimumSize(78, 24);
	for (QPushButton *button : {muteButton, audioErrorBtn})
		button->setCursor(Qt::PointingHandCursor);

	auto *meterRow = new QHBoxLayout;
	meterRow->setSpacing(16);
	meterRow->addWidget(meter, 1);
	meterRow->addWidget(audioErrorBtn);
	auto *faderRow = new QHBoxLayout;
	faderRow->setSpacing(16);
	faderRow->addWidget(muteButton);
	faderRow->addWidget(fader, 1);
	auto *rows = new QVBoxLayout;
	rows->setSpacing(20);
	rows->addLayout(meterRow);
	rows->addLayout(faderRow);

	auto *layout = new QVBoxLayout(this);
	layout->setAlignment(Qt::AlignTop);
	layout->setSpacing(20);
	layout->setContentsMargins(24, 24, 80, 24);
	layout->addWidget(title);
	layout->addWidget(micCombo);
	layout->addLayout(rows);

	auto *noiseLabel = new QLabel(QTStr("MicNoiseLabel"), this);
	noiseLabel->setObjectName("noiseLabel");
	noiseSlider = new QSlider(Qt::Horizontal, this);
	noiseSlider->setObjectName("noiseSlider");
	auto *gainLabel = new QLabel(QTStr("MicGainLabel"), this);
	gainLabel->setObjectName("gainLabel");
	gainSlider = new QSlider(Qt::Horizontal, this);
	gainSlider->setObjectName("gainSlider");
	for (QSlider *slider : {noiseSlider, gainSlider})
		SliderAbsoluteSetStyle::Apply(slider);
	auto *filterGrid = new QGridLayout;
	filterGrid->setHorizontalSpacing(16);
	filterGrid->setVerticalSpacing(20);
	filterGrid->addWidget(noiseLabel, 0, 0);
	filterGrid->addWidget(noiseSlider, 0, 1);
	filterGrid->addWidget(gainLabel, 1, 0);
	filterGrid->addWidget(gainSlider, 1, 1);
	filterGrid->setColumnStretch(1, 1);
	layout->addLayout(filterGrid);
	// The sliders are built in RTC output too and only hidden, so their pointers are valid in both
	// cases.
	for (QWidget *widget : {static_cast<QWidget *>(noiseLabel), static_cast<QWidget *>(noiseSlider),
				static_cast<QWidget *>(gainLabel), static_cast<QWidget *>(gainSlider)})
		widget->setVisible(withFilters);
}

void InputAudioTestControl::LoadFilters()
{
	noiseFilter = FindFilterByType(source, "noise_suppress_filter");
	if (noiseFilter) {
		obs_properties_t *props = obs_source_properties(noiseFilter);
		obs_property_t *level = obs_properties_get(props, "suppress_level");
		if (level) {
			// The range is set before the value, because setValue clamps: in a slider's default
			// range of 0 to 99, a level of -30 would become 0.
			noiseSlider->setRange(obs_property_int_min(level), obs_property_int_max(level));
			noiseSlider->setPageStep(obs_property_int_step(level));
		}
		obs_properties_destroy(props);
		OBSDataAutoRelease settings = obs_source_get_settings(noiseFilter);
		noiseSlider->setValue(int(obs_data_get_int(settings, "suppress_level")));
	}
	gainFilter = FindFilterByType(source, "gain_filter");
	if (gainFilter) {
		obs_properties_t *props = obs_source_properties(gainFilter);
		obs_property_t *db = obs_properties_get(props, "db");
		if (db) {
			gainSlider->setRange(int(obs_property_float_min(db)),
					     int(obs_property_float_max(db)));
			gainSlider->setPageStep(int(obs_property_float_step(db)));
		}
		obs_properties_destroy(props);
		OBSDataAutoRelease settings = obs_source_get_settings(gainFilter);
		// The slider holds whole numbers, so a gain of 2.7 dB shows as 2; the filter keeps 2.7
		// until the slider is moved.
		gainSlider->setValue(int(obs_data_get_double(settings, "db")));
	}
}

void InputAudioTestControl::OnSourceMuted(void *data, calldata_t *params)
{
	auto *page = static_cast<InputAudioTestControl *>(data);
	// The flag is read here, since params is valid only while the signal is being sent; the lambda
	// runs with its own copy.
	const bool muted = calldata_bool(params, "muted");
	CallOnThreadOf(page, [page, muted] { page->OnVolumeMuted(muted); });
}

// setChecked emits toggled but not clicked, so following the source's state sends no new mute
// request.
void InputAudioTestControl::OnVolumeMuted(bool muted)
{
	if (muteButton->isChecked() != muted)
		muteButton->setChecked(muted);
}

void InputAudioTestControl::on_micCombo_activated(int index)
{
	ApplyDeviceChoice(source, micCombo, index, host);
}

void InputAudioTestControl::on_muteButton_clicked(bool checked)
{
	RequestMicrophoneMute(source, checked);
}

void InputAudioTestControl::on_audioErrorBtn_clicked()
{
	ShowDeviceErrorTip(audioErrorBtn, "MicphoneTips");
}

void InputAudioTestControl::on_noiseSlider_valueChanged(int value)
{
	// The slider is visible even when the microphone has no such filter; moving it then changes
	// nothing.
	if (!noiseFilter)
		return;
	// obs_source_update merges this object into the filter's settings, so only the one key
	// changes.
	OBSDataAutoRelease settings = obs_data_create();
	obs_data_set_int(settings, "suppress_level", value);
	obs_source_update(noiseFilter, settings);
}

void InputAudioTestControl::on_gainSlider_valueChanged(int value)
{
	if (!gainFilter)
		return;
	OBSDataAutoRelease settings = obs_data_create();
	// The whole-number slider value is stored as a double, the type in which LoadFilters reads it
	// back.
	obs_data_set_double(settings, "db", value);
	obs_source_update(gainFilter, settings);
}

bool InputAudioTestControl::eventFilter(QObject *object, QEvent *event)
{
	// Scrolling over the closed list must not change the device.
	if (object == micCombo && event->type() == QEvent::Wheel)
		return true;
	return QWidget::eventFilter(object, event);
}
