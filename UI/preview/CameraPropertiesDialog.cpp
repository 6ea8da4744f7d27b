/*
 * Edits the camera source's list properties, its deinterlacing and its chroma key filter. A choice
 * in a list goes through SetListValue to WriteListValue, which stores it, updates the source and
 * lets the property react; RefreshLists then fills all the lists again, since one choice can
 * change what the others offer. The property pointers belong to one obs_properties_t kept for the
 * dialog's life. The chroma key switch is disabled by a click and enabled again when the panel
 * reports finished, or at once when no signal will come.
 */
#include "CameraPropertiesDialog.h"
#include "ui_CameraPropertiesDialog.h"
#include "CameraFilterSignals.h"
#include "ChromakeyProperties.h"
#include "OBSApp.h"
#include "WidgetHelpers.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QScrollBar>

#include "enginekit/LiveCoreEngine.h"

namespace
{

// Kept as an int for the comparison in InitProperties; it is cast back to the enum when the mode
// is set.
const int yadifMode = OBS_DEINTERLACE_MODE_YADIF;
const int minimumDialogWidth = 410;
// Device, resolution type, resolution, frame interval, format.
const int listCount = 5;

// Gives an entry's value in the same variant type that SettingValue uses for the stored one:
// qint64, double or QByteArray. FillList compares the two, so both functions have to change
// together.
QVariant ListItemValue(obs_property_t *property, size_t index)
{
	switch (obs_property_list_format(property)) {
	case OBS_COMBO_FORMAT_INT:
		return QVariant(qint64(obs_property_list_item_int(property, index)));
	case OBS_COMBO_FORMAT_FLOAT:
		return QVariant(obs_property_list_item_float(property, index));
	case OBS_COMBO_FORMAT_STRING:
		return QVariant(QByteArray(obs_property_list_item_string(property, index)));
	default:
		return QVariant();
	}
}

// The property's name is also the key of its setting.
QVariant SettingValue(obs_property_t *property, obs_data_t *settings)
{
	const char *name = obs_property_name(property);
	switch (obs_property_list_format(property)) {
	case OBS_COMBO_FORMAT_INT:
		return QVariant(qint64(obs_data_get_int(settings, name)));
	case OBS_COMBO_FORMAT_FLOAT:
		return QVariant(obs_data_get_double(settings, name));
	case OBS_COMBO_FORMAT_STRING:
		return QVariant(QByteArray(obs_data_get_string(settings, name)));
	default:
		return QVariant();
	}
}

} // namespace

CameraPropertiesDialog::CameraPropertiesDialog(QWidget *parent, QComboBox *devices,
					       OBSSceneItem cameraItem)
    : QDialog(parent), source(obs_sceneitem_get_source(cameraItem)), item(cameraItem),
      deviceList(devices), ui(new Ui::CameraPropertiesDialog)
{
	setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
	setAttribute(Qt::WA_MacAlwaysShowToolWindow);
	ui->setupUi(this);
	setObjectName("CameraPropertiesDialog");
	ui->customTitle->SetTitle(this, QString());
	// The strip carries no text; the desktop's window lists still name the dialog.
	setWindowTitle(QTStr("CameraParamSetting"));

	for (QComboBox *list : {ui->resTypeList, ui->resolutionList, ui->fpsList, ui->formatList}) {
		MakeListViewComboBox(list);
		// The filter swallows the mouse wheel, so scrolling over a list does not change the
		// camera's settings.
		list->installEventFilter(this);
	}
	for (QPushButton *button : {ui->deinterFilter, ui->chromaKeyFilter}) {
		button->setCursor(Qt::PointingHandCursor);
		ui->form->itemAt(ui->form->indexOf(button))
		    ->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
	}

	// The dialog widens to its rows instead of scrolling sideways: translations and the
	// picture chooser decide how wide the rows are.
	ui->scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
	// Layout requests of the content are the cue to work out the minimum width again.
	ui->contentWidget->installEventFilter(this);

	// Created before InitProperties, which binds it to an existing filter and decides whether it
	// shows. Its show event triggers AlignChromaLabels, so the event filter goes on first.
	chromaPanel = new ChromakeyProperties(this, source);
	chromaPanel->setObjectName("chromakeyProperties");
	chromaPanel->installEventFilter(this);
	ui->form->addRow(chromaPanel);

	// Only the user's choice in the owner's list applies a device, not a fill of the list.
	if (deviceList)
		connect(deviceList, QOverload<int>::of(&QComboBox::activated), this,
			&CameraPropertiesDialog::cameraListActivated);
	InitProperties();
}

CameraPropertiesDialog::~CameraPropertiesDialog()
{
	// The user interface object goes last: events sent while the panel is being deleted still pass
	// through eventFilter, which reads it.
	delete chromaPanel;
	obs_properties_destroy(properties);
	delete ui;
}

ChromakeyProperties *CameraPropertiesDialog::ChromaPanel() const
{
	return chromaPanel;
}

void CameraPropertiesDialog::InitProperties()
{
	properties = obs_source_properties(source);
	// These pointers are valid only as long as the property list. A camera without one of the
	// properties gives null, which FillList and SetListValue both accept.
	deviceProperty = obs_properties_get(properties, "video_device_id");
	resTypeProperty = obs_properties_get(properties, "res_type");
	resolutionProperty = obs_properties_get(properties, "resolution");
	fpsProperty = obs_properties_get(properties, "frame_interval");
	formatProperty = obs_properties_get(properties, "video_format");

	OBSDataAutoRelease settings = obs_source_get_settings(source);
	RefreshLists(settings);
	// Read after the lists are filled, because a fallback there may have replaced res_type. With 0
	// the resolution, frame interval and format lists are disabled.
	SetCustomListsEnabled(obs_data_get_int(settings, "res_type") != 0);

	// Any mode other than yadif shows as off. Setting the check from code does not emit clicked,
	// so the source's mode is left alone.
	ui->deinterFilter->setChecked(obs_source_get_deinterlace_mode(source) == yadifMode);

	connect(chromaPanel, &ChromakeyProperties::finished, this,
		&CameraPropertiesDialog::OnChromaFinished, Qt::DirectConnection);
	// The search returns a new reference, released when this function ends.
	OBSSourceAutoRelease chroma =
	    FindFilterOfType(source, chromaPanel->FilterId().toUtf8().constData());
	if (chroma)
		chromaPanel->SetFilter(chroma);
	ui->chromaKeyFilter->setChecked(chroma != nullptr);
	chromaPanel->setVisible(chroma != nullptr);
}

void CameraPropertiesDialog::RefreshLists(obs_data_t *settings)
{
	fellBack.clear();
	// A pass that replaced a setting changed what the lists offer: fill them again. Each
	// list falls back once at most, so this ends.
	for (int pass = 0; pass <= listCount; ++pass) {
		replacedInPass = false;
		if (deviceList && !FillList(deviceProperty, deviceList, settings)) {
			deviceList->clear();
			deviceList->addItem(QTStr("DeviceEmpty"));
		}
		FillList(resTypeProperty, ui->resTypeList, settings);
		FillList(resolutionProperty, ui->resolutionList, settings);
		FillList(fpsProperty, ui->fpsList, settings);
		FillList(formatProperty, ui->formatList, settings);
		if (!replacedInPass)
			break;
	}
}

// Fills one list from its property and selects the stored value. False means there was nothing to
// offer: no property, no entries or only unnamed ones. A stored value that is not on offer is
// replaced by the first entry, in the settings and the source too, so list and camera agree.
bool CameraPropertiesDialog::FillList(obs_property_t *property, QComboBox *list,
				      obs_data_t *settings)
{
	// Clearing and filling would otherwise run the currentIndexChanged slots, which write a
	// setting and come back here.
	list->blockSignals(true);
	const size_t count = property ? obs_property_list_item_count(property) : 0;
	if (count == 0)
		return false;
	list->clear();
	for (size_t i = 0; i < count; ++i) {
		const char *name = obs_property_list_item_name(property, i);
		// Skipped entries shift the positions: if entry 0 has no name, entry 1 becomes row 0. That
		// is why the values travel as item data and the row is never used as a property index.
		if (!name || !*name)
			continue;
		list->addItem(QString::fromUtf8(name), ListItemValue(property, i));
	}
	// Entries that all lack a name offer nothing to choose.
	if (list->count() == 0)
		return false;

	const int index = list->findData(SettingValue(property, settings), Qt::UserRole,
					 Qt::MatchExactly | Qt::MatchCaseSensitive);
	if (index >= 0) {
		list->setCurrentIndex(index);
	} else {
		list->setCurrentIndex(0);
		// A list that already fell back during this refresh only shows its first entry. Writing
		// again could make two lists that depend on each other replace values without end.
		if (!fellBack.contains(list)) {
			fellBack.insert(list);
			WriteListValue(property, list->itemData(0), settings);
			replacedInPass = true;
		}
	}
	list->blockSignals(false);
	return true;
}

// Takes the source's settings object, stores the value under the property's name and applies it. A
// format other than the three handled changes nothing.
void CameraPropertiesDialog::WriteListValue(obs_property_t *property, const QVariant &value,
					    obs_data_t *settings)
{
	const char *name = obs_property_name(property);
	switch (obs_property_list_format(property)) {
	case OBS_COMBO_FORMAT_INT:
		obs_data_set_int(settings, name, value.toLongLong());
		break;
	case OBS_COMBO_FORMAT_FLOAT:
		obs_data_set_double(settings, name, value.toDouble());
		break;
	case OBS_COMBO_FORMAT_STRING:
		obs_data_set_string(settings, name, value.toByteArray().constData());
		break;
	default:
		return;
	}
	obs_source_update(source, settings);
	// Runs the property's modified callback, which may change the entries of other properties.
	// Callers therefore have to fill the lists again afterwards.
	obs_property_modified(property, settings);
}

void CameraPropertiesDialog::SetListValue(obs_property_t *property, QVariant value)
{
	if (!property)
		return;
	OBSDataAutoRelease settings = obs_source_get_settings(source);
	WriteListValue(property, value, settings);
	RefreshLists(settings);
}

void CameraPropertiesDialog::SetCustomListsEnabled(bool custom)
{
	for (QComboBox *list : {ui->resolutionList, ui->fpsList, ui->formatList})
		list->setEnabled(custom);
}

void CameraPropertiesDialog::cameraListActivated(int index)
{
	if (deviceList && index >= 0)
		SetListValue(deviceProperty, deviceList->itemData(index));
}

void CameraPropertiesDialog::on_resTypeList_currentIndexChanged(int index)
{
	// A combo box reports -1 when it has no current entry.
	if (index < 0)
		return;
	// Read before SetListValue, which refills this list, so the index may then stand for another
	// entry.
	const QVariant value = ui->resTypeList->itemData(index);
	SetListValue(resTypeProperty, value);
	SetCustomListsEnabled(value.toLongLong() != 0);
}

void CameraPropertiesDialog::on_resolutionList_currentIndexChanged(int index)
{
	if (index >= 0)
		SetListValue(resolutionProperty, ui->resolutionList->itemData(index));
}

void CameraPropertiesDialog::on_fpsList_currentIndexChanged(int index)
{
	if (index >= 0)
		SetListValue(fpsProperty, ui->fpsList->itemData(index));
}

void CameraPropertiesDialog::on_formatList_currentIndexChanged(int index)
{
	if (index >= 0)
		SetListValue(formatProperty, ui->formatList->itemData(index));
}

void CameraPropertiesDialog::on_deinterFilter_clicked(bool open)
{
	// Switching off disables deinterlacing altogether; a mode set before yadif is not restored.
	obs_source_set_deinterlace_mode(source, open ? obs_deinterlace_mode(yadifMode)
						     : OBS_DEINTERLACE_MODE_DISABLE);
}

void CameraPropertiesDialog::on_chromaKeyFilter_clicked(bool open)
{
	// Blocks a second click while the first request is pending. An addition is reported later
	// through the event loop, so the switch stays disabled after this function returns.
	ui->chromaKeyFilter->setEnabled(false);
	chromaPanel->setVisible(open);
	LiveCoreEngine *engine = LiveCoreEngine::GetEngine();
	const QByteArray id = chromaPanel->FilterId().toUtf8();
	if (open) {
		OBSSourceAutoRelease added =
		    engine->AddSourceFilter(chromaPanel->Source(), id.constData(), nullptr, false);
		// No filter means no signal will come: the switch goes back at once.
		if (!added) {
			chromaPanel->setVisible(false);
			ui->chromaKeyFilter->setChecked(false);
			ui->chromaKeyFilter->setEnabled(true);
		}
		return;
	}
	obs_source_t *filter = chromaPanel->Filter();
	// Worked out before the removal, since afterwards the filter no longer has this parent and may
	// be gone. With no filter it is false.
	const bool attached = filter && obs_filter_get_parent(filter) == chromaPanel->Source();
	engine->RemoveSourceFilter(chromaPanel->Source(), filter);
	// A filter that was not on the camera sends no signal either.
	if (!attached)
		ui->chromaKeyFilter->setEnabled(true);
}

void CameraPropertiesDialog::OnChromaFinished()
{
	ui->chromaKeyFilter->setEnabled(true);
}

// Gives the label columns of the dialog's form and of the chroma panel's grid one common width, so
// their fields line up. The first two loops find the widest entry and collect the labels; the last
// one applies the width. If the form's widest label needs 80 and the panel's 96, all the labels
// get 96.
void CameraPropertiesDialog::AlignChromaLabels()
{
	// Widths from the size hints: the first show comes before the layouts have run.
	QGridLayout *grid = chromaPanel->Grid();
	QList<QLabel *> labels;
	int width = 0;
	for (int row = 0; row < grid->rowCount(); ++row) {
		QLayoutItem *cell = grid->itemAtPosition(row, 0);
		QWidget *widget = cell ? cell->widget() : nullptr;
		if (!widget)
			continue;
		// Widgets that are not labels count towards the width but are not changed themselves.
		width = qMax(width, widget->sizeHint().width());
		if (auto *label = qobject_cast<QLabel *>(widget))
			labels.append(label);
	}
	for (int row = 0; row < ui->form->rowCount(); ++row) {
		QLayoutItem *cell = ui->form->itemAt(row, QFormLayout::LabelRole);
		// A row that spans both columns, such as the chroma panel's own, has no label item.
		QWidget *widget = cell ? cell->widget() : nullptr;
		if (!widget)
			continue;
		width = qMax(width, widget->sizeHint().width());
		if (auto *label = qobject_cast<QLabel *>(widget))
			labels.append(label);
	}
	// The dialog's labels too, in case one of the panel's is the widest.
	for (QLabel *label : labels) {
		label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
		label->setMinimumWidth(width);
	}
}

void CameraPropertiesDialog::FitWidthToRows()
{
	// Room for the vertical scroll bar is counted even while it is hidden, so its appearance does
	// not cut off the rows. Rows of 380 plus a bar of 15 stay at the minimum of 410; rows of 430
	// raise it to 445.
	const int rows = ui->contentWidget->minimumSizeHint().width() +
			 ui->scrollArea->verticalScrollBar()->sizeHint().width();
	setMinimumWidth(qMax(minimumDialogWidth, rows));
}

bool CameraPropertiesDialog::eventFilter(QObject *object, QEvent *event)
{
	if (object == chromaPanel && event->type() == QEvent::Show)
		AlignChromaLabels();
	if (object == ui->contentWidget && event->type() == QEvent::LayoutRequest)
		FitWidthToRows();
	// Only wheel events on the combo boxes are consumed; the show and layout events handled above
	// go on to their widgets.
	return event->type() == QEvent::Wheel && qobject_cast<QComboBox *>(object);
}
