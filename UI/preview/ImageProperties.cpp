/*
 * Shows an image's name and lets a slider write the opacity of its colour filter. The constructor
 * builds the row with the slider disabled, then passes the filters already on the source to
 * InitFilter, while a signal covers those added later. Once a filter is bound, slider moves go
 * straight into its settings and the percent label.
 */
#include "ImageProperties.h"
#include "OBSApp.h"
#include "PropertyPanelHelpers.h"
#include "SliderAbsoluteSetStyle.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QSlider>
#include <QVBoxLayout>

#include <enginekit/EngineSourceIds.h>

ImageProperties::ImageProperties(QWidget *parent, OBSSceneItem item)
    : QWidget(parent), source(obs_sceneitem_get_source(item))
{
	setObjectName("ImageProperties");
	// Connected before the existing filters are walked below, so a filter cannot slip in between
	// the two unnoticed.
	filterSignal.Connect(obs_source_get_signal_handler(source), "filter_add",
			     FilterAddCallback<ImageProperties>, this);

	auto *layout = new QVBoxLayout(this);
	auto *name = new QLabel(QString::fromUtf8(obs_source_get_name(source)), this);
	name->setObjectName("imageNameLabel");
	layout->addWidget(name, 0, Qt::AlignCenter);

	auto *row = new QWidget(this);
	auto *rowLayout = new QHBoxLayout(row);
	rowLayout->setSpacing(8);
	auto *label = new QLabel(QTStr("Basic.ImageProperties.opaqueness"), row);
	label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
	opaqueSlider = new QSlider(Qt::Horizontal, row);
	// The name is half of the slot name on_opaqueSlider_valueChanged. connectSlotsByName finds the
	// slider by it, so the two must be renamed together, and the slider must exist before that
	// call.
	opaqueSlider->setObjectName("opaqueSlider");
	SliderAbsoluteSetStyle::Apply(opaqueSlider);
	opaqueSlider->setMinimumSize(320, 10);
	opaqueSlider->setMaximumWidth(400);
	opaqueSlider->setEnabled(false);
	IgnoreWheel(opaqueSlider);
	percentLabel = new QLabel(row);
	percentLabel->setObjectName("percentLabel");
	percentLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
	rowLayout->addWidget(label, 0, Qt::AlignRight);
	rowLayout->addWidget(opaqueSlider, 0, Qt::AlignCenter);
	rowLayout->addWidget(percentLabel, 0, Qt::AlignRight);
	layout->addWidget(row, 0, Qt::AlignCenter);

	QMetaObject::connectSlotsByName(this);
	obs_source_enum_filters(
	    source,
	    [](obs_source_t *, obs_source_t *filter, void *panel) {
		    static_cast<ImageProperties *>(panel)->InitFilter(OBSSource(filter));
	    },
	    this);
	percentLabel->installEventFilter(this);
	KeepPercentWidth(percentLabel);
}

ImageProperties::~ImageProperties()
{
	// Done in the body, while the members are still alive, so the signal cannot call into a
	// half-destroyed panel.
	filterSignal.Disconnect();
}

// Filters of other kinds are passed over. If several colour filters come by, the last one is the
// one the slider edits.
void ImageProperties::InitFilter(OBSSource filter)
{
	if (!IsSourceKind(filter, EngineSourceIds::ColorFilter))
		return;
	// Set before the slider is bound, because the value slot ignores changes as long as there is
	// no filter.
	colorFilter = filter;
	BindOpacitySlider(filter, opaqueSlider, percentLabel);
}

void ImageProperties::on_opaqueSlider_valueChanged(int value)
{
	if (!colorFilter)
		return;
	UpdateSourceInt(colorFilter, opacityKey, value);
	percentLabel->setText(QString("%1%").arg(value));
}

// A new font changes how wide the percent text is, so the label's width is worked out again. The
// event is still passed on.
bool ImageProperties::eventFilter(QObject *object, QEvent *event)
{
	if (object == percentLabel && event->type() == QEvent::FontChange)
		KeepPercentWidth(percentLabel);
	return QWidget::eventFilter(object, event);
}
