/*
 * Shows a text source's settings in a row of Qt widgets and writes each change back to the source
 * or to one of its two filters. The constructor builds the widgets, connects the slots by object
 * name, looks through the existing filters and then loads the settings. Loading runs with the
 * slots already connected, so signals that would write are blocked while fields are filled. Scroll
 * speed and opacity belong to the filters, and their handlers do nothing until InitFilter has
 * stored the matching one. Each write sends a small settings object with just the changed keys,
 * which libobs merges into the stored ones.
 */
#include "TextProperties.h"
#include "OBSApp.h"
#include "PropertyPanelHelpers.h"
#include "SliderAbsoluteSetStyle.h"
#include "WidgetHelpers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFontDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QSpacerItem>

#include <cstring>

#include <enginekit/EngineSourceIds.h>

namespace
{

struct TextColour {
	const char *key;
	const char *colour;
};

const TextColour kColours[] = {
    {"Basic.TextProperties.ColorWhite", "#ffffff"},
    {"Basic.TextProperties.ColorRed", "#f44336"},
    {"Basic.TextProperties.ColorPurple", "#9c27b0"},
    {"Basic.TextProperties.ColorBlue", "#03a9f4"},
    {"Basic.TextProperties.ColorGreen", "#4caf50"},
    {"Basic.TextProperties.ColorOrange", "#ff9800"},
    {"Basic.TextProperties.ColorBlack", "#000000"},
};

struct RollSpeed {
	const char *key;
	float speed;
};

// The speeds are whole numbers, so the exact float comparison in InitFilter and the cast to int
// when one is picked lose nothing.
const RollSpeed kSpeeds[] = {
    {"Basic.TextProperties.rollspeeds0", 0.0f},   {"Basic.TextProperties.rollspeeds16", 16.0f},
    {"Basic.TextProperties.rollspeeds32", 32.0f}, {"Basic.TextProperties.rollspeeds48", 48.0f},
    {"Basic.TextProperties.rollspeeds64", 64.0f}, {"Basic.TextProperties.rollspeeds80", 80.0f},
};

// 0xAABBGGRR, as the text source stores its colour.
QColor ColourFromSource(uint32_t value)
{
	// Red sits in the lowest byte, the reverse of the "#rrggbb" order: 0xFF3643F4 reads as opaque
	// #f44336.
	return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF),
		      int((value >> 24) & 0xFF));
}

uint32_t ColourToSource(const QColor &colour)
{
	// The channels are widened to unsigned before shifting, as an alpha of 255 shifted by 24 would
	// not fit a signed int.
	return uint32_t(colour.alpha()) << 24 | uint32_t(colour.blue()) << 16 |
	       uint32_t(colour.green()) << 8 | uint32_t(colour.red());
}

QIcon Swatch(const QColor &colour)
{
	QPixmap pixmap(16, 16);
	pixmap.fill(colour);
	QPainter painter(&pixmap);
	painter.setPen(QColor(255, 255, 255, 60));
	// A one-pixel outline of a 15x15 rectangle covers pixels 0 to 15, so the border lies just
	// inside the 16x16 picture.
	painter.drawRect(0, 0, 15, 15);
	return QIcon(pixmap);
}

QLabel *RightLabel(const char *key, QWidget *parent)
{
	auto *label = new QLabel(QTStr(key), parent);
	label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
	return label;
}

// The dialog's own widgets, named and laid out for the style sheet.
void DressFontDialog(QFontDialog &dialog)
{
	// Parts are found by class, and a part that is not found is skipped. The line edit inside a
	// group box is taken as the sample text; the others share one name.
	for (QLineEdit *edit : dialog.findChildren<QLineEdit *>())
		edit->setObjectName(qobject_cast<QGroupBox *>(edit->parent()) ? "sampleEdit"
									      : "otherLineEdit");
	// Style sheet rules for list items take effect on a combo box's popup once it has a view of
	// its own.
	if (auto *combo = dialog.findChild<QComboBox *>())
		combo->setView(new QListView(combo));
	if (auto *grid = dialog.findChild<QGridLayout *>()) {
		grid->setColumnMinimumWidth(1, 24);
		grid->setColumnMinimumWidth(3, 24);
	}
	if (auto *box = dialog.findChild<QDialogButtonBox *>()) {
		if (QPushButton *ok = box->button(QDialogButtonBox::Ok)) {
			ok->setObjectName("Ok");
			// A name given after the button was polished does not bring in the rules for that name
			// by itself, so the style is applied again.
			RepolishWidget(ok);
		}
		if (QPushButton *cancel = box->button(QDialogButtonBox::Cancel)) {
			cancel->setObjectName("Cancel");
			RepolishWidget(cancel);
		}
		box->setCenterButtons(true);
		if (box->layout()) {
			box->layout()->setSpacing(16);
			box->layout()->setContentsMargins(0, 15, 0, 12);
		}
	}
}

} // namespace

TextProperties::TextProperties(QWidget *parent, OBSSource source_)
    : QWidget(parent), source(source_)
{
	setObjectName("TextProperties");
	// Connected before the filters are enumerated below, so that one added in between is not
	// missed.
	filterSignal.Connect(obs_source_get_signal_handler(source), "filter_add",
			     FilterAddCallback<TextProperties>, this);
	// The widgets must exist and have their names before connectSlotsByName, which matches
	// children to slots by name, and before InitFilter, which fills them.
	BuildWidgets();
	QMetaObject::connectSlotsByName(this);
	opacityLabel->installEventFilter(this);
	KeepPercentWidth(opacityLabel);
	obs_source_enum_filters(
	    source,
	    [](obs_source_t *, obs_source_t *filter, void *panel) {
		    // The OBSSource takes a reference, so a filter that InitFilter stores stays valid
		    // after the enumeration ends.
		    static_cast<TextProperties *>(panel)->InitFilter(OBSSource(filter));
	    },
	    this);
	LoadTextSettings();
}

TextProperties::~TextProperties()
{
	// The callback was given a bare pointer to this panel, so it is cut off before any member
	// goes.
	filterSignal.Disconnect();
}

// The object names set here are part of the wiring: each on_<name>_<signal> slot is found through
// them, so renaming a widget without its slot silently disconnects it. The opacity slider is the
// exception and is connected by hand.
void TextProperties::BuildWidgets()
{
	auto *layout = new QHBoxLayout(this);
	layout->setSpacing(24);
	layout->setContentsMargins(24, 16, 24, 16);

	textPlain = new QPlainTextEdit(this);
	textPlain->setObjectName("textPlain");
	textPlain->setFixedHeight(88);
	textPlain->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
	textPlain->setPlaceholderText(QTStr("Basic.TextProperties.DefaultText"));
	layout->addWidget(textPlain);

	auto *grid = new QGridLayout();
	grid->setHorizontalSpacing(8);
	grid->setVerticalSpacing(8);
	grid->setContentsMargins(14, 0, 14, 0);
	layout->addLayout(grid);

	fontButton = new QPushButton(QTStr("Basic.TextProperties.Font.Setting"), this);
	fontButton->setObjectName("fontButton");
	fontButton->setMinimumSize(80, 24);
	outLineCheckBox = new QCheckBox(QTStr("Basic.TextProperties.outLine"), this);
	outLineCheckBox->setObjectName("outLineCheckBox");
	// Right-to-left layout puts the box to the right of its text.
	outLineCheckBox->setLayoutDirection(Qt::RightToLeft);
	verticalCheckBox = new QCheckBox(QTStr("Basic.TextProperties.vertical"), this);
	verticalCheckBox->setObjectName("verticalCheckBox");
	verticalCheckBox->setLayoutDirection(Qt::RightToLeft);
	grid->addWidget(RightLabel("Basic.TextProperties.Font", this), 0, 0);
	grid->addWidget(fontButton, 0, 1, 1, 2);
	grid->addItem(new QSpacerItem(16, 24, QSizePolicy::Fixed, QSizePolicy::Fixed), 0, 3);
	grid->addWidget(outLineCheckBox, 0, 4, Qt::AlignRight);
	grid->addWidget(verticalCheckBox, 0, 6, Qt::AlignLeft);

	colorComboBox = CreateListViewComboBox(this, "colorComboBox");
	colorComboBox->setMinimumHeight(24);
	colorComboBox->setIconSize(QSize(16, 16));
	// A colour the list does not hold shows as custom, not as one of the seven.
	colorComboBox->setPlaceholderText(QTStr("Basic.TextProperties.ColorCustom"));
	rollspeedComboBox = CreateListViewComboBox(this, "rollspeedComboBox");
	rollspeedComboBox->setMinimumSize(80, 24);
	IgnoreWheel(colorComboBox);
	IgnoreWheel(rollspeedComboBox);
	auto *speedRow = new QHBoxLayout();
	speedRow->setSpacing(8);
	speedRow->addWidget(new QLabel(QTStr("Basic.TextProperties.rollspeed"), this));
	speedRow->addWidget(rollspeedComboBox, 1);
	grid->addWidget(RightLabel("Basic.TextProperties.Color", this), 1, 0);
	grid->addWidget(colorComboBox, 1, 1, 1, 2);
	grid->addItem(new QSpacerItem(16, 24, QSizePolicy::Fixed, QSizePolicy::Fixed), 1, 3);
	grid->addLayout(speedRow, 1, 4, 1, 3);

	opacitySlider = new QSlider(Qt::Horizontal, this);
	opacitySlider->setObjectName("opacitySlider");
	SliderAbsoluteSetStyle::Apply(opacitySlider);
	opacitySlider->setMinimumWidth(250);
	opacitySlider->setMaximumHeight(24);
	// Starts disabled, because there is no opacity to change until a colour filter is found.
	opacitySlider->setEnabled(false);
	IgnoreWheel(opacitySlider);
	opacityLabel = new QLabel(this);
	opacityLabel->setObjectName("opacityLabel");
	opacityLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
	connect(opacitySlider, &QSlider::valueChanged, this, &TextProperties::OnOpacityChanged);
	auto *opacityRow = new QHBoxLayout();
	opacityRow->setSpacing(8);
	opacityRow->addWidget(opacitySlider, 1);
	opacityRow->addWidget(opacityLabel, 0, Qt::AlignRight);
	grid->addWidget(RightLabel("Basic.TextProperties.opaqueness", this), 2, 0);
	grid->addLayout(opacityRow, 2, 1, 1, 6);
}

void TextProperties::LoadTextSettings()
{
	OBSDataAutoRelease settings = obs_source_get_settings(source);
	{
		// setPlainText emits textChanged, whose slot would write the text straight back to the
		// source.
		const QSignalBlocker blocker(textPlain);
		textPlain->setPlainText(QString::fromUtf8(obs_data_get_string(settings, "text")));
	}
	const QColor stored = ColourFromSource(uint32_t(obs_data_get_int(settings, "color")));
	{
		const QSignalBlocker blocker(colorComboBox);
		colorComboBox->clear();
		int current = -1;
		for (const TextColour &row : kColours) {
			const QColor colour(row.colour);
			// The comparison includes alpha, and the listed colours are opaque: 0xFFFFFFFF selects
			// white, while 0x80FFFFFF matches no row and leaves current at -1.
			if (colour == stored && current < 0)
				current = colorComboBox->count();
			colorComboBox->addItem(Swatch(colour), QTStr(row.key), colour);
		}
		// Set even when it is -1, since a combo box may select its first row by itself as rows are
		// added; -1 shows the placeholder.
		colorComboBox->setCurrentIndex(current);
	}
	// The check boxes need no blocker: setChecked does not emit clicked, the signal their slots
	// listen to.
	outLineCheckBox->setChecked(obs_data_get_bool(settings, "outline"));
	verticalCheckBox->setChecked(obs_data_get_bool(settings, "vertical"));
	OBSDataAutoRelease font = obs_data_get_obj(settings, "font");
	// Without a stored font or face, the button keeps the caption it was built with.
	const QString face = QString::fromUtf8(font ? obs_data_get_string(font, "face") : "");
	if (!face.isEmpty())
		fontButton->setText(face);
}

void TextProperties::InitFilter(OBSSource filter)
{
	// Sorts a filter by its kind and ignores other kinds. The speed list is filled only here, so
	// it stays empty for a source without a scroll filter.
	if (IsSourceKind(filter, EngineSourceIds::ScrollFilter)) {
		scrollFilter = filter;
		OBSDataAutoRelease settings = obs_source_get_settings(filter);
		const double speedX = obs_data_get_double(settings, "speed_x");
		// One axis holds the speed, so x is read first and y only when x is 0: x 0 and y 32 select
		// the row for 32. A speed such as 20 has no row, and nothing is selected.
		const float speed =
		    float(speedX != 0.0 ? speedX : obs_data_get_double(settings, "speed_y"));
		// Filling the list changes the current index, and the slot would write that row's speed to
		// the filter stored just above.
		const QSignalBlocker blocker(rollspeedComboBox);
		rollspeedComboBox->clear();
		int current = -1;
		for (const RollSpeed &row : kSpeeds) {
			if (row.speed == speed && current < 0)
				current = rollspeedComboBox->count();
			rollspeedComboBox->addItem(QTStr(row.key), row.speed);
		}
		rollspeedComboBox->setCurrentIndex(current);
	} else if (IsSourceKind(filter, EngineSourceIds::ColorFilter)) {
		colorFilter = filter;
		BindOpacitySlider(filter, opacitySlider, opacityLabel);
	}
}

void TextProperties::OnOpacityChanged(int value)
{
	if (!colorFilter)
		return;
	UpdateSourceInt(colorFilter, "opacity", value);
	// Only "%1" is a place marker and the last '%' stays as text, so 75 shows as "75%".
	opacityLabel->setText(QString("%1%").arg(value));
}

void TextProperties::on_textPlain_textChanged()
{
	// The temporary UTF-8 buffer lives until the call returns, so the pointer is good for its
	// length only.
	UpdateSourceString(source, "text", textPlain->toPlainText().toUtf8().constData());
}

void TextProperties::on_colorComboBox_currentIndexChanged(int index)
{
	// Index -1, sent when the selection is cleared, has no data and gives an invalid colour, so
	// nothing is written. A picked colour replaces the stored alpha too: red is written as
	// 0xFF3643F4.
	const QColor colour = colorComboBox->itemData(index).value<QColor>();
	if (index < 0 || !colour.isValid())
		return;
	UpdateSourceInt(source, "color", ColourToSource(colour));
}

void TextProperties::on_rollspeedComboBox_currentIndexChanged(int index)
{
	if (!scrollFilter || index < 0)
		return;
	const int speed = int(rollspeedComboBox->itemData(index).toFloat());
	const bool vertical = verticalCheckBox->isChecked();
	OBSDataAutoRelease settings = obs_data_create();
	// Both axes are written each time, or a speed left on the other one would make the text scroll
	// diagonally. Picking 48 with vertical on writes x 0 and y 48.
	obs_data_set_int(settings, "speed_x", vertical ? 0 : speed);
	obs_data_set_int(settings, "speed_y", vertical ? speed : 0);
	obs_source_update(scrollFilter, settings);
}

void TextProperties::on_outLineCheckBox_clicked(bool checked)
{
	UpdateSourceBool(source, "outline", checked);
}

void TextProperties::on_verticalCheckBox_clicked(bool checked)
{
	UpdateSourceBool(source, "vertical", checked);
	// The text scrolls along its lines: the speed it has, listed or not, moves to the
	// other axis with them.
	if (!scrollFilter)
		return;
	// The speed is read from the filter, not from the list, which shows no row for an unlisted
	// value. With x at 20, ticking the box writes x 0 and y 20, and unticking it reverses that.
	// Doubles keep any fraction.
	OBSDataAutoRelease stored = obs_source_get_settings(scrollFilter);
	const double speedX = obs_data_get_double(stored, "speed_x");
	const double speed = speedX != 0.0 ? speedX : obs_data_get_double(stored, "speed_y");
	OBSDataAutoRelease settings = obs_data_create();
	obs_data_set_double(settings, "speed_x", checked ? 0.0 : speed);
	obs_data_set_double(settings, "speed_y", checked ? speed : 0.0);
	obs_source_update(scrollFilter, settings);
}

// Builds the font the dialog opens with. Without a stored font object it is the application's
// default font, and a stored size of 0 leaves the default size, as Qt refuses a point size of 0.
QFont TextProperties::StoredFont() const
{
	OBSDataAutoRelease settings = obs_source_get_settings(source);
	OBSDataAutoRelease stored = obs_data_get_obj(settings, "font");
	QFont font;
	if (!stored)
		return font;
	font.setFamily(QString::fromUtf8(obs_data_get_string(stored, "face")));
	font.setStyleName(QString::fromUtf8(obs_data_get_string(stored, "style")));
	const int size = int(obs_data_get_int(stored, "size"));
	if (size != 0)
		font.setPointSize(size);
	const int flags = int(obs_data_get_int(stored, "flags"));
	// These bits mirror FontFlags and must change together with it: flags 5 means bold and
	// underlined.
	font.setBold(flags & 1);
	font.setItalic(flags & 2);
	font.setUnderline(flags & 4);
	font.setStrikeOut(flags & 8);
	return font;
}

int TextProperties::FontFlags(const QFont &font)
{
	// Any style but normal sets bit 2, so an oblique font comes back from StoredFont as italic.
	// Bold italic gives 1 + 2 = 3.
	return (font.bold() ? 1 : 0) | (font.style() != QFont::StyleNormal ? 2 : 0) |
	       (font.underline() ? 4 : 0) | (font.strikeOut() ? 8 : 0);
}

bool TextProperties::on_fontButton_clicked()
{
	// The widget dialog, whatever the platform offers: the style sheet dresses it.
	QFontDialog dialog(StoredFont(), this);
	dialog.setOption(QFontDialog::DontUseNativeDialog);
	dialog.setWindowTitle(QTStr("Basic.TextProperties.SelectFont"));
	dialog.resize(560, 480);
	DressFontDialog(dialog);
	// exec runs an event loop of its own until the dialog closes; cancelling leaves the source and
	// the button as they were.
	if (dialog.exec() != QDialog::Accepted)
		return false;
	const QFont chosen = dialog.selectedFont();
	OBSDataAutoRelease font = obs_data_create();
	obs_data_set_string(font, "face", chosen.family().toUtf8().constData());
	obs_data_set_string(font, "style", chosen.styleName().toUtf8().constData());
	obs_data_set_int(font, "size", chosen.pointSize());
	obs_data_set_int(font, "flags", FontFlags(chosen));
	// The font goes in as one nested object under "font", so text, colour and the other settings
	// are left alone.
	OBSDataAutoRelease settings = obs_data_create();
	obs_data_set_obj(settings, "font", font);
	obs_source_update(source, settings);
	fontButton->setText(chosen.family());
	return true;
}

bool TextProperties::eventFilter(QObject *object, QEvent *event)
{
	// The label's width was worked out for the old font, so it is set again. The event is still
	// passed on to the base class.
	if (object == opacityLabel && event->type() == QEvent::FontChange)
		KeepPercentWidth(opacityLabel);
	return QWidget::eventFilter(object, event);
}
