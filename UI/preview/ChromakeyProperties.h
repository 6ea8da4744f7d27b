#pragma once

#include "EngineMetaTypes.h"

#include <QWidget>

#include <obs.hpp>

#include <enginekit/EngineSourceIds.h>

class CameraImageWidget;
class QComboBox;
class QGridLayout;
class QLabel;
class QPushButton;
class QSlider;

// The chroma key row of the camera properties dialog: the key colour, similarity and
// smoothness of the camera's chroma key filter, which the dialog adds and removes and hands
// in. In the document-centred mode it also offers a background picture behind the keyed
// camera. It follows the camera source's filter signals like the face-beauty panel and
// reports each change of its filter type with finished(). GUI thread, apart from the
// signal handlers (CameraFilterSignals.h).
class ChromakeyProperties : public QWidget
{
	Q_OBJECT

public:
	ChromakeyProperties(QWidget *parent, OBSSource source);
	~ChromakeyProperties() override;

	void SetFilter(obs_source_t *filter);
	// Offers the picture item as the background (null takes the offer away).
	void SetBackgroundItem(OBSSceneItem item);

	const QString &FilterId() const { return filterId; }
	obs_source_t *Source() const { return source; }
	obs_source_t *Filter() const { return filter; }
	// Labels in column 0, controls in column 1.
	QGridLayout *Grid() const { return grid; }

public slots:
	void AddFilter(OBSSource filter);
	void RemoveFilter(OBSSource filter);
	void on_colorList_activated(int index);
	void on_alwSlider_valueChanged(int value);
	void on_smoothSlider_valueChanged(int value);

signals:
	void finished();

protected:
	bool eventFilter(QObject *object, QEvent *event) override;

private:
	QWidget *AddSliderRow(QSlider *&slider, QLabel *&valueLabel, const char *name);
	void AddGridRow(int row, const char *textKey, QWidget *control);
	void FillColors(obs_data_t *settings, obs_properties_t *properties);
	static void LoadSlider(QSlider *slider, QLabel *valueLabel, obs_property_t *property,
			       long long value);
	void WriteSetting(const char *key, long long value);
	void RemoveBackgroundRows();
	void OnBackgroundToggled(bool on);

	OBSSource source;
	OBSSceneItem backgroundItem;
	OBSSource filter;
	OBSSignal addSignal;
	OBSSignal removeSignal;
	QString filterId = EngineSourceIds::ChromaKeyFilter;
	QComboBox *colorList = nullptr;
	QSlider *smoothSlider = nullptr;
	QLabel *smoothValue = nullptr;
	QSlider *alwSlider = nullptr;
	QLabel *alwValue = nullptr;
	QGridLayout *grid = nullptr;
	QLabel *backgroundLabel = nullptr;
	QPushButton *backgroundSwitch = nullptr;
	CameraImageWidget *imageChooser = nullptr;
};
