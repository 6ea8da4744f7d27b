/*
 * Shows the chroma key filter's settings in one colour list and two sliders and writes each change
 * straight back to the filter. SetFilter binds a filter and loads its values; from then on the
 * widget slots, connected by object name, change one key and call obs_source_update. A filter
 * added to the camera source arrives in AddFilter, which binds it and then emits finished(); a
 * removal only emits finished(). Until a filter is bound, the slots write nothing. The optional
 * background rows are built and taken down by SetBackgroundItem and act on a scene item, not on
 * the filter.
 */
#include "ChromakeyProperties.h"
#include "CameraFilterSignals.h"
#include "CameraImageWidget.h"
#include "OBSApp.h"
#include "SliderAbsoluteSetStyle.h"
#include "WidgetHelpers.h"

#include <QCoreApplication>
#include <QComboBox>
#include <QEvent>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>

namespace
{

// The value column keeps the width of the slider's largest value, whatever it shows.
void FitValueLabel(QLabel *label, const QSlider *slider)
{
	// Measured in the label's own font, so it has to be redone when the range or the font changes:
	// a maximum of 1000 reserves the width of "1000" even while the label shows 8.
	label->setMinimumSize(QFontMetrics(label->font())
				  .size(Qt::TextSingleLine, QString::number(slider->maximum())));
}

} // namespace

ChromakeyProperties::ChromakeyProperties(QWidget *parent, OBSSource cameraSource)
    : QWidget(parent), source(cameraSource)
{
	ConnectFilterSignals(source, this, addSignal, removeSignal);

	colorList = new QComboBox(this);
	colorList->setObjectName("colorList");
	MakeListViewComboBox(colorList);
	colorList->setMinimumSize(140, 32);
	colorList->installEventFilter(this);
	QWidget *similarity = AddSliderRow(alwSlider, alwValue, "alwSlider");
	QWidget *smoothness = AddSliderRow(smoothSlider, smoothValue, "smoothSlider");

	grid = new QGridLayout(this);
	grid->setHorizontalSpacing(16);
	grid->setVerticalSpacing(10);
	grid->setContentsMargins(0, 0, 0, 0);
	grid->setColumnStretch(0, 0);
	grid->setColumnStretch(1, 1);
	AddGridRow(0, "ChromaKeyColor", colorList);
	AddGridRow(1, "ChromaKeyAlw", similarity);
	AddGridRow(2, "ChromaKeySmooth", smoothness);

	// Connects the on_<object name>_<signal> slots, so it has to come after the children exist and
	// carry their names. Renaming colorList, alwSlider or smoothSlider without its slot breaks the
	// connection while the code still compiles.
	QMetaObject::connectSlotsByName(this);
}

ChromakeyProperties::~ChromakeyProperties()
{
	// Both go before any member is destroyed: the handlers may run on another thread, and
	// filterId, which the slots behind them use, would be destroyed before the signals.
	addSignal.Disconnect();
	removeSignal.Disconnect();
}

// Hands the new slider and label back through the reference parameters and returns the row that
// holds them. The name becomes the slider's object name, which decides the slot it is connected
// to.
QWidget *ChromakeyProperties::AddSliderRow(QSlider *&slider, QLabel *&valueLabel, const char *name)
{
	auto *row = new QWidget(this);
	row->setObjectName("chromaRow");
	row->setMinimumHeight(32);
	slider = new QSlider(Qt::Horizontal, row);
	slider->setObjectName(name);
	slider->setMinimumSize(128, 10);
	slider->setCursor(Qt::PointingHandCursor);
	SliderAbsoluteSetStyle::Apply(slider);
	valueLabel = new QLabel(QString::number(slider->value()), row);
	valueLabel->setObjectName("chromaValue");
	valueLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
	slider->installEventFilter(this);
	valueLabel->installEventFilter(this);
	auto *layout = new QHBoxLayout(row);
	layout->setSpacing(8);
	layout->setContentsMargins(0, 0, 0, 0);
	layout->addWidget(slider);
	layout->addWidget(valueLabel);
	return row;
}

void ChromakeyProperties::AddGridRow(int row, const char *textKey, QWidget *control)
{
	auto *label = new QLabel(QTStr(textKey), this);
	grid->addWidget(label, row, 0, Qt::AlignRight | Qt::AlignVCenter);
	grid->addWidget(control, row, 1);
}

void ChromakeyProperties::SetFilter(obs_source_t *newFilter)
{
	// Bound before the sliders load, because their change slots write to whatever filter is bound;
	// the new values would otherwise land in the previous filter.
	filter = newFilter;
	OBSDataAutoRelease settings = obs_source_get_settings(filter);
	obs_properties_t *properties = obs_source_properties(filter);
	FillColors(settings, properties);
	// Both values are read before either slider moves: a slider writes back whatever it
	// shows, also a value that its old range clamped.
	const long long similarity = obs_data_get_int(settings, "similarity");
	const long long smoothness = obs_data_get_int(settings, "smoothness");
	LoadSlider(alwSlider, alwValue, obs_properties_get(properties, "similarity"), similarity);
	LoadSlider(smoothSlider, smoothValue, obs_properties_get(properties, "smoothness"),
		   smoothness);
	// The property pointers handed to FillColors and LoadSlider belong to this object, so it is
	// destroyed only after their last use.
	obs_properties_destroy(properties);
}

void ChromakeyProperties::FillColors(obs_data_t *settings, obs_properties_t *properties)
{
	// Refilling writes nothing to the filter: the slot listens to activated, which only a choice
	// by the user emits.
	colorList->clear();
	obs_property_t *list = obs_properties_get(properties, "key_color_type");
	const size_t count = list ? obs_property_list_item_count(list) : 0;
	// The list's last entry (a colour of the user's own) is never offered.
	if (count > 1 && obs_property_list_format(list) == OBS_COMBO_FORMAT_STRING) {
		for (size_t i = 0; i + 1 < count; ++i)
			colorList->addItem(QString::fromUtf8(obs_property_list_item_name(list, i)),
					   QByteArray(obs_property_list_item_string(list, i)));
	}
	const QByteArray current(obs_data_get_string(settings, "key_color_type"));
	// A stored value that is not among the entries gives -1, so the list shows no selection and
	// the setting stays as it is.
	colorList->setCurrentIndex(
	    colorList->findData(current, Qt::UserRole, Qt::MatchExactly | Qt::MatchCaseSensitive));
}

void ChromakeyProperties::LoadSlider(QSlider *slider, QLabel *valueLabel, obs_property_t *property,
				     long long value)
{
	if (property) {
		// A new range can clamp the value still shown from before, and the change slot would write
		// that to the filter. With 400 shown and a new maximum of 100, the slider drops to 100
		// silently.
		const QSignalBlocker blocker(slider);
		slider->setRange(obs_property_int_min(property), obs_property_int_max(property));
		slider->setPageStep(obs_property_int_step(property));
		FitValueLabel(valueLabel, slider);
	}
	// Not blocked: the change slot shows the value and writes it back to the filter.
	slider->setValue(int(value));
	// setValue emits nothing when the slider already has the value. If the range has just clamped
	// 400 to 100 and the filter holds 100, only this line replaces the old "400".
	valueLabel->setText(QString::number(slider->value()));
}

void ChromakeyProperties::WriteSetting(const char *key, long long value)
{
	// The sliders can move before a filter is bound; their labels then follow, but nothing is
	// stored.
	if (!filter)
		return;
	OBSDataAutoRelease settings = obs_source_get_settings(filter);
	obs_data_set_int(settings, key, value);
	obs_source_update(filter, settings);
}

void ChromakeyProperties::on_colorList_activated(int index)
{
	if (!filter || index < 0)
		return;
	const QByteArray value = colorList->itemData(index).toByteArray();
	OBSDataAutoRelease settings = obs_source_get_settings(filter);
	obs_data_set_string(settings, "key_color_type", value.constData());
	obs_source_update(filter, settings);
}

void ChromakeyProperties::on_alwSlider_valueChanged(int value)
{
	WriteSetting("similarity", value);
	alwValue->setText(QString::number(value));
}

void ChromakeyProperties::on_smoothSlider_valueChanged(int value)
{
	WriteSetting("smoothness", value);
	smoothValue->setText(QString::number(value));
}

void ChromakeyProperties::AddFilter(OBSSource added)
{
	// A filter taken off again before this queued call arrived is not bound.
	if (!IsFilterOfType(added, filterId.toUtf8().constData()) ||
	    obs_filter_get_parent(added) != source)
		return;
	// Bound before the signal, so that a receiver of finished() finds the new filter in Filter()
	// and its values in the controls.
	SetFilter(added);
	emit finished();
}

void ChromakeyProperties::RemoveFilter(OBSSource removed)
{
	// The panel keeps the removed filter until the next one: the dialog hid it before.
	if (IsFilterOfType(removed, filterId.toUtf8().constData()))
		emit finished();
}

void ChromakeyProperties::SetBackgroundItem(OBSSceneItem item)
{
	if (!item) {
		RemoveBackgroundRows();
		backgroundItem = nullptr;
		return;
	}
	backgroundItem = item;
	// The rows are rebuilt for each item, since the image chooser is made for one item; without
	// the removal a second call would put new widgets over the old ones in rows 3 and 4.
	RemoveBackgroundRows();
	backgroundLabel = new QLabel(QTStr("ChromaKeyBackground"), this);
	backgroundLabel->setMinimumHeight(32);
	backgroundSwitch = new QPushButton(this);
	backgroundSwitch->setObjectName("ChromaKeyBackground");
	backgroundSwitch->setCheckable(true);
	backgroundSwitch->setFixedSize(24, 14);
	backgroundSwitch->setCursor(Qt::PointingHandCursor);
	imageChooser = new CameraImageWidget(this, item,
					     QCoreApplication::applicationDirPath() +
						 "/default_chromakey_background.jpg");
	imageChooser->SetPictureBox(QSize(224, 126));
	imageChooser->UpdateImage();

	const bool visible = obs_sceneitem_visible(item);
	// Set before toggled is connected, so showing the item's present state writes nothing back to
	// it.
	backgroundSwitch->setChecked(visible);
	imageChooser->setVisible(visible);
	connect(backgroundSwitch, &QPushButton::toggled, this,
		&ChromakeyProperties::OnBackgroundToggled, Qt::DirectConnection);

	grid->addWidget(backgroundLabel, 3, 0, Qt::AlignRight | Qt::AlignVCenter);
	grid->addWidget(backgroundSwitch, 3, 1, Qt::AlignLeft | Qt::AlignVCenter);
	grid->addWidget(imageChooser, 4, 1);
}

void ChromakeyProperties::OnBackgroundToggled(bool on)
{
	imageChooser->setVisible(on);
	if (!backgroundItem)
		return;
	// The scene panel reads this flag when the picture item is selected.
	OBSDataAutoRelease settings =
	    obs_source_get_settings(obs_sceneitem_get_source(backgroundItem));
	obs_data_set_bool(settings, "filter", on);
	obs_sceneitem_set_visible(backgroundItem, on);
}

void ChromakeyProperties::RemoveBackgroundRows()
{
	for (QWidget *widget :
	     {static_cast<QWidget *>(backgroundLabel), static_cast<QWidget *>(backgroundSwitch),
	      static_cast<QWidget *>(imageChooser)}) {
		if (widget)
			DetachLayoutWidgets(grid, widget);
	}
	// Cleared so that a second call finds nothing to detach and OnBackgroundToggled never meets a
	// stale chooser.
	backgroundLabel = nullptr;
	backgroundSwitch = nullptr;
	imageChooser = nullptr;
}

bool ChromakeyProperties::eventFilter(QObject *object, QEvent *event)
{
	if (event->type() == QEvent::FontChange) {
		if (object == alwValue)
			FitValueLabel(alwValue, alwSlider);
		else if (object == smoothValue)
			FitValueLabel(smoothValue, smoothSlider);
		return false;
	}
	// Swallows the wheel over the sliders and the colour list, so that scrolling with the pointer
	// on them does not change the filter. Other events pass.
	if (qobject_cast<QSlider *>(object) || qobject_cast<QComboBox *>(object))
		return event->type() == QEvent::Wheel;
	return false;
}
