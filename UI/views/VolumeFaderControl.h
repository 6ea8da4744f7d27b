#pragma once

#include <QWidget>

#include <obs.hpp>

class QSlider;

// A 0..100 volume slider bound to an audio source through a libobs fader (cubic). Every
// change of the handle applies at once, whether a drag, a click on the groove, the wheel or
// the keys moved it. A change made elsewhere (say another fader on the same source) moves
// the handle without feeding back.
class VolumeFaderControl : public QWidget
{
	Q_OBJECT

public:
	VolumeFaderControl(obs_source_t *source, QWidget *parent = nullptr);
	~VolumeFaderControl() override;

	QSlider *GetSlider() const { return slider; }

public slots:
	void OnSliderChanged();
	void OnVolumeChanged();

private:
	// A libobs thread: the source's volume changed.
	static void OnFaderChanged(void *data, float db);

	OBSSource source;
	obs_fader_t *fader = nullptr;
	QSlider *slider = nullptr;
};
