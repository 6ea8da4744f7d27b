/*
 * Edits a camera's face-beauty filter by writing into the filter's settings. SetFilter binds the
 * panel: the constructor, the two filter slots and requests that bring no signal all end there. It
 * switches the controls, loads slider ranges and values, and builds the preset buttons from the
 * filter's own property list. After that a slider move or a preset click writes one key and calls
 * obs_source_update. The open button stays disabled from a click until SetFilter runs again, so
 * every path of a switch request has to reach it.
 */
#include "CameraFacebeautyDialog.h"
#include "ui_CameraFacebeautyDialog.h"
#include "CameraFilterSignals.h"
#include "OBSApp.h"
#include "SliderAbsoluteSetStyle.h"
#include "WidgetHelpers.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include <cstring>

#include "enginekit/LiveCoreEngine.h"

namespace
{

// The caption of each colour look the filter lists, by the entry's name.
const struct {
	const char *name;
	// A translation key for QTStr, not the text shown.
	const char *captionKey;
} presetCaptions[] = {
    {"origin", "FilterOrigin"},
    {"natural", "FilterNatural"},
    {"beautiful", "FilterBeautiful"},
    {"fresh", "FilterFresh"},
    {"nostalgia", "FilterNostalgia"},
    {"fade", "FilterFade"},
    {"cool", "FilterCool"},
    {"grey", "FilterGrey"},
    {"personality", "FilterPersonality"},
};

QString PresetCaption(const char *name)
{
	for (const auto &preset : presetCaptions) {
		if (name && std::strcmp(name, preset.name) == 0)
			return QTStr(preset.captionKey);
	}
	// A null name or a look missing from the table gives an empty caption; its button still
	// appears and works.
	return QString();
}

const int presetColumns = 3;

} // namespace

CameraFacebeautyDialog::CameraFacebeautyDialog(QWidget *parent, OBSSceneItem cameraItem)
    : QDialog(parent), source(obs_sceneitem_get_source(cameraItem)),
      ui(new Ui::CameraFacebeautyDialog)
{
	// Connected before the search for an existing filter at the end of the constructor, so a
	// filter added in between is not missed: AddFilter is queued and binds it later on this
	// thread.
	ConnectFilterSignals(source, this, addSignal, removeSignal);

	setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
	// On macOS a tool window otherwise disappears while the application is inactive.
	setAttribute(Qt::WA_MacAlwaysShowToolWindow);
	// This also connects the on_openButton_clicked and on_resetButton_clicked slots by the
	// buttons' object names, so slot and button have to be renamed together.
	ui->setupUi(this);
	setObjectName("cameraFacebeautyDialog");
	// The strip holds the tabs instead of a text; the desktop's window lists still name
	// the dialog.
	ui->customTitle->SetTitle(this, QString());
	setWindowTitle(QTStr("FaceBeauty"));
	BuildTabs();

	// The order matters: on_resetButton_clicked picks entries by position, with the filter level
	// at index 4. FindLevel returns pointers into this list, so it stays unchanged once filled.
	levels = {
	    {ui->blurSlider, ui->blurValue, "blur_level"},
	    {ui->colorSlider, ui->colorValue, "color_level"},
	    {ui->redSlider, ui->redValue, "red_level"},
	    {ui->sharpenSlider, ui->sharpenValue, "sharpen"},
	    {ui->filterLevelSlider, ui->filterLevelValue, "filter_level"},
	};
	// The open button is left out, because it has to work while no filter is set.
	filterControls = {
	    ui->resetButton,  ui->blurIcon,        ui->blurName,          ui->blurSlider,
	    ui->blurValue,    ui->colorIcon,       ui->colorName,         ui->colorSlider,
	    ui->colorValue,   ui->redIcon,         ui->redName,           ui->redSlider,
	    ui->redValue,     ui->sharpenIcon,     ui->sharpenName,       ui->sharpenSlider,
	    ui->sharpenValue, ui->filterLevelName, ui->filterLevelSlider, ui->filterLevelValue};
	for (const Level &level : levels) {
		SliderAbsoluteSetStyle::Apply(level.slider);
		level.slider->setCursor(Qt::PointingHandCursor);
		connect(level.slider, &QSlider::valueChanged, this,
			&CameraFacebeautyDialog::beautyParamValueChanged);
	}
	for (QPushButton *button : {ui->openButton, ui->resetButton})
		button->setCursor(Qt::PointingHandCursor);

	// The search returns a new reference that is released at the end of the constructor; the
	// filter member takes its own in SetFilter.
	OBSSourceAutoRelease existing = FindFilterOfType(source, filterId);
	SetFilter(existing);
}

CameraFacebeautyDialog::~CameraFacebeautyDialog()
{
	// First, so no handler reaches a half-destroyed panel.
	addSignal.Disconnect();
	removeSignal.Disconnect();
	delete ui;
}

// Puts the two page buttons into the title strip. The button ids 0 and 1 double as page indexes of
// pageStack, so a click can go straight to setCurrentIndex; the order of the names has to follow
// the order of the pages.
void CameraFacebeautyDialog::BuildTabs()
{
	auto *tabs = new QWidget(ui->customTitle);
	tabs->setObjectName("beautyTabs");
	// Inset a little from the corner, where the dialog's border runs.
	tabs->setGeometry(10, 0, 120, 40);
	auto *layout = new QHBoxLayout(tabs);
	layout->setContentsMargins(0, 0, 0, 0);
	layout->setSpacing(0);
	auto *group = new QButtonGroup(this);
	group->setExclusive(true);
	const char *names[] = {"beautyButton", "filterButton"};
	const char *texts[] = {"FaceBeauty", "Filter"};
	for (int id = 0; id < 2; ++id) {
		auto *button = new QPushButton(QTStr(texts[id]), tabs);
		button->setObjectName(names[id]);
		button->setCheckable(true);
		// Only the first button starts checked; the exclusive group then keeps exactly one
		// checked.
		button->setChecked(id == 0);
		button->setFixedSize(50, 40);
		button->setCursor(Qt::PointingHandCursor);
		layout->addWidget(button);
		group->addButton(button, id);
	}
	connect(group, &QButtonGroup::idClicked, ui->pageStack, &QStackedWidget::setCurrentIndex,
		Qt::DirectConnection);
}

void CameraFacebeautyDialog::SetControlsEnabled(bool enabled)
{
	for (QWidget *control : filterControls)
		control->setEnabled(enabled);
}

// Rebuilds the panel from the filter's current state, so it may run again for the same filter. The
// checked state of the open button is set from the filter here, which also corrects the toggle a
// click made when the request failed.
void CameraFacebeautyDialog::SetFilter(obs_source_t *newFilter)
{
	filter = newFilter;
	ui->openButton->setEnabled(true);
	// A filter replacing another one gets presets of its own, not a second set.
	ClearPresets();
	if (!filter) {
		ui->openButton->setChecked(false);
		SetControlsEnabled(false);
		return;
	}
	ui->openButton->setChecked(true);
	SetControlsEnabled(true);
	OBSDataAutoRelease settings = obs_source_get_settings(filter);
	// A fresh property list owned by this call. Ranges and preset names are copied into the
	// widgets before it is destroyed, so nothing points into it afterwards.
	obs_properties_t *properties = obs_source_properties(filter);
	LoadLevels(settings, properties);
	BuildPresets(settings, properties);
	obs_properties_destroy(properties);
}

void CameraFacebeautyDialog::LoadLevels(obs_data_t *settings, obs_properties_t *properties)
{
	for (const Level &level : levels) {
		// A filter without this property leaves the slider and its label as they were.
		obs_property_t *property = obs_properties_get(properties, level.key);
		if (!property)
			continue;
		// Blocked from the range on: a range that clamps the old value would otherwise
		// write that value into the filter before its own is read.
		const QSignalBlocker blocker(level.slider);
		level.slider->setRange(obs_property_int_min(property),
				       obs_property_int_max(property));
		level.slider->setPageStep(obs_property_int_step(property));
		level.slider->setValue(int(obs_data_get_int(settings, level.key)));
		// Written by hand because the blocked slider does not reach beautyParamValueChanged. It
		// shows the slider's value, not the setting: with a range of 0 to 100, a stored 120 reads
		// 100.
		level.value->setText(QString::number(level.slider->value()));
	}
}

void CameraFacebeautyDialog::BuildPresets(obs_data_t *settings, obs_properties_t *properties)
{
	obs_property_t *list = obs_properties_get(properties, "filter_name");
	if (!list)
		return;
	const char *current = obs_data_get_string(settings, "filter_name");
	// A new group for each build, connected again below; ClearPresets deletes the old one together
	// with its connection.
	presetGroup = new QButtonGroup(this);
	presetGroup->setExclusive(true);
	const size_t count = obs_property_list_item_count(list);
	for (size_t i = 0; i < count; ++i) {
		const char *name = obs_property_list_item_name(list, i);
		const char *value = obs_property_list_item_string(list, i);
		auto *cell = new QWidget(ui->presetWidget);
		cell->setObjectName("filterCell");
		cell->setFixedSize(116, 122);
		auto *button = new QPushButton(cell);
		button->setObjectName("filterImage");
		button->setFixedSize(116, 90);
		button->setCheckable(true);
		button->setCursor(Qt::PointingHandCursor);
		// A stored value that matches no entry leaves all the buttons unchecked.
		button->setChecked(value && current && std::strcmp(value, current) == 0);
		button->setProperty("id", int(i));
		button->setProperty("name", QString::fromUtf8(name));
		// The value, not the caption, is what ApplyPreset writes and what the reset compares with.
		button->setProperty("value", QString::fromUtf8(value));
		presetGroup->addButton(button, int(i));
		auto *caption = new QLabel(PresetCaption(name), cell);
		caption->setObjectName("filterCaption");
		caption->setAlignment(Qt::AlignCenter);
		caption->setFixedSize(116, 32);
		auto *layout = new QVBoxLayout(cell);
		layout->setContentsMargins(0, 0, 0, 0);
		layout->setSpacing(0);
		layout->addWidget(button);
		layout->addWidget(caption);
		// Filled row by row: with three columns, entry 4 goes to row 1, column 1.
		ui->presetGrid->addWidget(cell, int(i) / presetColumns, int(i) % presetColumns);
	}
	connect(presetGroup, &QButtonGroup::idClicked, this, &CameraFacebeautyDialog::ApplyPreset,
		Qt::DirectConnection);
}

void CameraFacebeautyDialog::ClearPresets()
{
	RemoveLayoutWidgets(ui->presetGrid);
	delete presetGroup;
	// ApplyPreset and the reset test this pointer, and BuildPresets leaves it null when the filter
	// has no filter_name list.
	presetGroup = nullptr;
}

void CameraFacebeautyDialog::ApplyPreset(int id)
{
	// The id is the entry's index in the list the buttons were built from.
	QAbstractButton *button = presetGroup ? presetGroup->button(id) : nullptr;
	if (!button || !filter)
		return;
	const QByteArray value = button->property("value").toString().toUtf8();
	OBSDataAutoRelease settings = obs_source_get_settings(filter);
	obs_data_set_string(settings, "filter_name", value.constData());
	obs_source_update(filter, settings);
}

const CameraFacebeautyDialog::Level *CameraFacebeautyDialog::FindLevel(const QObject *slider) const
{
	for (const Level &level : levels) {
		if (level.slider == slider)
			return &level;
	}
	return nullptr;
}

// Runs for the user's moves and for the reset alike, and finds the setting's key through the
// slider that sent the signal. Without a filter only the number beside the slider changes.
void CameraFacebeautyDialog::beautyParamValueChanged(int value)
{
	const Level *level = FindLevel(sender());
	if (!level)
		return;
	if (filter) {
		OBSDataAutoRelease settings = obs_source_get_settings(filter);
		obs_data_set_int(settings, level->key, value);
		obs_source_update(filter, settings);
	}
	level->value->setText(QString::number(value));
}

void CameraFacebeautyDialog::on_openButton_clicked()
{
	ui->openButton->setEnabled(false);
	LiveCoreEngine *engine = LiveCoreEngine::GetEngine();
	if (!filter) {
		// One face-beauty filter in the whole program: it leaves whichever camera has it.
		engine->RemoveFacebeautyFilter();
		OBSSourceAutoRelease added =
		    engine->AddSourceFilter(source, filterId, nullptr, false);
		// No filter means no signal will come: the switch goes back at once.
		if (!added)
			SetFilter(nullptr);
		return;
	}
	// Holds a reference through the removal. RemoveFilter can run inside the engine call and clear
	// the member, and the pointer is still needed for the check afterwards.
	OBSSource removing = filter;
	engine->RemoveSourceFilter(source, removing);
	// A filter that was no longer on the camera sends no signal either.
	if (filter == removing && obs_filter_get_parent(removing) != source)
		SetFilter(nullptr);
}

// Restores the defaults through the sliders, so beautyParamValueChanged does the writing and the
// labels follow. A slider already at its default emits nothing and writes nothing. The look has no
// slider and is written separately.
void CameraFacebeautyDialog::on_resetButton_clicked()
{
	if (!filter)
		return;
	OBSDataAutoRelease defaults = obs_get_source_defaults(filterId);
	if (!defaults)
		return;
	// Filter level first, then the four strengths; each slider that moves writes its value.
	for (int i : {4, 0, 1, 2, 3})
		levels[i].slider->setValue(int(obs_data_get_int(defaults, levels[i].key)));
	if (!presetGroup)
		return;
	const char *preset = obs_data_get_default_string(defaults, "filter_name");
	if (!preset || !*preset)
		return;
	OBSDataAutoRelease settings = obs_source_get_settings(filter);
	obs_data_set_string(settings, "filter_name", preset);
	// Written directly because checking a button from code does not emit idClicked, so ApplyPreset
	// would not run. The loop below only brings the buttons into line, and the exclusive group
	// unchecks the previous one.
	obs_source_update(filter, settings);
	for (QAbstractButton *button : presetGroup->buttons()) {
		if (button->property("value").toString() == QString::fromUtf8(preset))
			button->setChecked(true);
	}
}

void CameraFacebeautyDialog::AddFilter(OBSSource added)
{
	// A filter taken off again before this queued call arrived is not bound.
	if (!IsFilterOfType(added, filterId) || obs_filter_get_parent(added) != source)
		return;
	SetFilter(added);
	emit finished();
}

void CameraFacebeautyDialog::RemoveFilter(OBSSource removed)
{
	if (!IsFilterOfType(removed, filterId))
		return;
	// Leaves the panel switched off, with the controls disabled and the presets gone, but the open
	// button usable again.
	SetFilter(nullptr);
	emit finished();
}

void CameraFacebeautyDialog::closeEvent(QCloseEvent *event)
{
	// The close is refused and turned into a hide, so the panel keeps following the filter signals
	// and can be shown again.
	event->ignore();
	hide();
}
