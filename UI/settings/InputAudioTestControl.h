#pragma once

#include <QWidget>

#include <obs.hpp>

class QComboBox;
class QPushButton;
class QSlider;
class SourcePanelHost;
class VolumeFaderControl;
class VolumeMeterControl;

// The device dialog's microphone page: the device list, the level meter, mute and volume
// of the microphone (output channel 2) and, outside RTC output, its noise suppression and
// gain filters. Every change goes to the source at once. GUI thread.
class InputAudioTestControl : public QWidget
{
	Q_OBJECT

public:
	InputAudioTestControl(SourcePanelHost *host, QWidget *parent = nullptr);
	~InputAudioTestControl() override;

public slots:
	void OnVolumeMuted(bool muted);
	void on_micCombo_activated(int index);
	void on_muteButton_clicked(bool checked);
	void on_audioErrorBtn_clicked();
	void on_noiseSlider_valueChanged(int value);
	void on_gainSlider_valueChanged(int value);

protected:
	bool eventFilter(QObject *object, QEvent *event) override;

private:
	void BuildForm(bool withFilters);
	void LoadFilters();
	// A libobs thread: the microphone's "mute" signal.
	static void OnSourceMuted(void *data, calldata_t *params);

	SourcePanelHost *host = nullptr;
	OBSSource source;
	OBSSource noiseFilter;
	OBSSource gainFilter;
	VolumeMeterControl *meter = nullptr;
	VolumeFaderControl *fader = nullptr;
	QComboBox *micCombo = nullptr;
	QPushButton *muteButton = nullptr;
	QPushButton *audioErrorBtn = nullptr;
	QSlider *noiseSlider = nullptr;
	QSlider *gainSlider = nullptr;
};
