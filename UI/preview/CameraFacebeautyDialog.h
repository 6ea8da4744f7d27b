#pragma once

#include "EngineMetaTypes.h"

#include <QDialog>

#include <obs.hpp>

#include <enginekit/EngineSourceIds.h>

class QButtonGroup;
class QLabel;
class QSlider;
class QWidget;

namespace Ui
{
class CameraFacebeautyDialog;
}

// Switches the face-beauty filter of one camera on and off and edits it: four strengths on
// the beauty page, a colour look and its strength on the filter page. Only one camera in
// the program carries the filter; switching it on here takes it off any other camera.
// The panel never assumes its request worked: it follows the camera source's filter
// signals and rebuilds itself whenever a face-beauty filter comes or goes. Closing only
// hides it. GUI thread, apart from the signal handlers (CameraFilterSignals.h).
class CameraFacebeautyDialog : public QDialog
{
	Q_OBJECT

public:
	CameraFacebeautyDialog(QWidget *parent, OBSSceneItem cameraItem);
	~CameraFacebeautyDialog() override;

	// Binds the panel to a filter of the camera source, or (null) to none.
	void SetFilter(obs_source_t *filter);
	obs_source_t *Filter() const { return filter; }

public slots:
	void AddFilter(OBSSource filter);
	void RemoveFilter(OBSSource filter);
	void on_openButton_clicked();
	void on_resetButton_clicked();
	void beautyParamValueChanged(int value);

signals:
	// After each AddFilter or RemoveFilter that concerned the face-beauty filter.
	void finished();

protected:
	void closeEvent(QCloseEvent *event) override;

private:
	struct Level {
		QSlider *slider;
		QLabel *value;
		const char *key;
	};

	void BuildTabs();
	void SetControlsEnabled(bool enabled);
	void LoadLevels(obs_data_t *settings, obs_properties_t *properties);
	void BuildPresets(obs_data_t *settings, obs_properties_t *properties);
	void ClearPresets();
	void ApplyPreset(int id);
	const Level *FindLevel(const QObject *slider) const;

	const char *filterId = EngineSourceIds::FaceBeautyFilter;
	OBSSource source;
	OBSSource filter;
	OBSSignal addSignal;
	OBSSignal removeSignal;
	Ui::CameraFacebeautyDialog *ui;
	// The 20 controls that work only while a filter is set.
	QList<QWidget *> filterControls;
	// Blur, colour, red, sharpen, then the filter level.
	QList<Level> levels;
	QButtonGroup *presetGroup = nullptr;
};
