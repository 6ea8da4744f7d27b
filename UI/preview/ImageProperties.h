#pragma once

#include "EngineMetaTypes.h"

#include <QWidget>

#include <obs.hpp>

class QLabel;
class QSlider;

// The properties panel of an image ("image_source"): its name and an opacity slider over
// the image's "color_filter". The slider stays disabled until such a filter is bound, at
// construction or when the filter is added later. GUI thread.
class ImageProperties : public QWidget
{
	Q_OBJECT

public:
	ImageProperties(QWidget *parent, OBSSceneItem item);
	~ImageProperties() override;

public slots:
	void InitFilter(OBSSource filter);
	void on_opaqueSlider_valueChanged(int value);

protected:
	bool eventFilter(QObject *object, QEvent *event) override;

private:
	const char *const opacityKey = "opacity";
	QSlider *opaqueSlider = nullptr;
	QLabel *percentLabel = nullptr;
	OBSSource source;
	OBSSource colorFilter;
	OBSSignal filterSignal;
};
