/*
 * Drives the RTC engine's playback device through the shared speaker form. The constructor reads
 * devices, volume and mute from the engine before it connects the controls, and later changes go
 * straight back to the engine. Mute is the exception: a click sends a request and the
 * OnPlaybackMuted event sets the button.
 */
#include "PlaybackDevsTestControl.h"
#include "DeviceTestHelpers.h"
#include "EngineEventObserve.h"
#include "OBSApp.h"
#include "RoomClient.h"
#include "SliderAbsoluteSetStyle.h"
#include "TestSoundPlayer.h"

#include <QComboBox>
#include <QEvent>
#include <QPushButton>
#include <QSlider>

#include <enginekit/LiveCoreEngine.h>

#include <vector>

PlaybackDevsTestControl::PlaybackDevsTestControl(QWidget *parent) : QWidget(parent)
{
	volumeSlider = new QSlider(Qt::Horizontal, this);
	volumeSlider->setObjectName("volumeSlider");
	// The slider's value goes to and from the engine unscaled, so this range is also the range of
	// volumes the page can set.
	volumeSlider->setRange(0, 100);
	SliderAbsoluteSetStyle::Apply(volumeSlider);
	form.Build(this, volumeSlider);
	testSound = new TestSoundPlayer(form.testAudioBtn, form.testSoundError, this);
	EngineEventObserve::SubscribeEvents(this, {"OnPlaybackMuted"});

	LiveCoreEngine *engine = LiveCoreEngine::GetEngine();
	std::vector<AudioDevsInfo> devices;
	engine->EnumPlaybackDevices(&devices);
	for (const AudioDevsInfo &device : devices)
		// The records' texts need not end inside their fields.
		form.deskCombo->addItem(
		    QString::fromUtf8(device.name, int(qstrnlen(device.name, sizeof(device.name)))),
		    QByteArray(device.id, int(qstrnlen(device.id, sizeof(device.id)))));
	// Said plainly rather than an empty list; the entry switches nothing.
	if (devices.empty())
		form.deskCombo->addItem(QTStr("DeviceEmpty"));
	volumeSlider->setValue(engine->PlaybackVolume());
	// Set after the volume but before the connections, so the button starts with the engine's real
	// mute state even at volume 0.
	form.muteButton->setChecked(engine->PlaybackDeviceMute());

	// Connected only now, so the initial value is not written back.
	connect(volumeSlider, &QSlider::valueChanged, this,
		&PlaybackDevsTestControl::volumeSliderValueChanged);
	connect(form.deskCombo, QOverload<int>::of(&QComboBox::activated), this,
		&PlaybackDevsTestControl::on_deskCombo_activated);
	connect(form.muteButton, &QPushButton::clicked, this,
		&PlaybackDevsTestControl::on_muteButton_clicked);
	connect(form.audioErrorBtn, &QPushButton::clicked, this,
		&PlaybackDevsTestControl::on_audioErrorBtn_clicked);
	connect(form.testAudioBtn, &QPushButton::clicked, this,
		&PlaybackDevsTestControl::on_testAudioBtn_clicked);
}

PlaybackDevsTestControl::~PlaybackDevsTestControl()
{
	if (EngineEventObserve *hub = EngineEventObserve::Instance())
		hub->Unsubscribe("OnPlaybackMuted", this);
	// Ended here, while the form's button and error line it was given still exist; QWidget's
	// destructor removes those later.
	delete testSound;
}

void PlaybackDevsTestControl::on_deskCombo_activated(int index)
{
	const QByteArray id = form.deskCombo->itemData(index).toByteArray();
	// The "DeviceEmpty" entry carries no data, so its id is empty and choosing it changes nothing.
	if (id.isEmpty())
		return;
	LiveCoreEngine::GetEngine()->SetPlaybackDevice(id.toStdString());
}

void PlaybackDevsTestControl::volumeSliderValueChanged(int value)
{
	// Volume 0 shows as muted; the device itself is not muted.
	form.muteButton->setChecked(value == 0);
	LiveCoreEngine::GetEngine()->SetPlaybackVolume(value);
}

void PlaybackDevsTestControl::on_muteButton_clicked(bool checked)
{
	SpeakerPageForm::RequestPlaybackMute(checked);
}

void PlaybackDevsTestControl::on_audioErrorBtn_clicked()
{
	form.ShowHelp();
}

void PlaybackDevsTestControl::on_testAudioBtn_clicked()
{
	testSound->Toggle();
}

void PlaybackDevsTestControl::OnPlaybackMuted(bool muted)
{
	form.ShowMuted(muted);
}

bool PlaybackDevsTestControl::eventFilter(QObject *object, QEvent *event)
{
	return form.SwallowsWheel(object, event) || QWidget::eventFilter(object, event);
}
