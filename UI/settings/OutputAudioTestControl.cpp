/*
 * Joins the desktop-audio source to the shared speaker form. The constructor builds the fader
 * first because the form takes it in, then fills the device list and connects the buttons. A mute
 * click only sends a request; the button follows the state when the engine's OnPlaybackMuted event
 * arrives.
 */
#include "OutputAudioTestControl.h"
#include "AudioCalls.h"
#include "DeviceTestHelpers.h"
#include "EngineEventObserve.h"
#include "OBSApp.h"
#include "RoomClient.h"
#include "SourcePanelHost.h"
#include "TestSoundPlayer.h"
#include "VolumeFaderControl.h"

#include <QComboBox>
#include <QEvent>
#include <QPushButton>

#include <enginekit/LiveCoreEngine.h>

OutputAudioTestControl::OutputAudioTestControl(SourcePanelHost *host, QWidget *parent)
    : QWidget(parent), host(host), source(GetOutputChannelSource(ChannelDesktopAudio))
{
	fader = new VolumeFaderControl(source, this);
	form.Build(this, fader);
	SharedUserPtr user = RoomClient::LocalUser();
	// Without a local user the button starts as not muted.
	form.muteButton->setChecked(user && user->IsPlaybackMuted());
	testSound = new TestSoundPlayer(form.testAudioBtn, form.testSoundError, this);

	if (!FillComboFromListProperty(form.deskCombo, source, "device_id"))
		form.deskCombo->addItem(QTStr("DeviceEmpty"));

	// The activated signal comes only from a user's choice, so filling the list or setting its
	// index in code never switches the device.
	connect(form.deskCombo, QOverload<int>::of(&QComboBox::activated), this,
		&OutputAudioTestControl::on_deskCombo_activated);
	connect(form.muteButton, &QPushButton::clicked, this,
		&OutputAudioTestControl::on_muteButton_clicked);
	connect(form.audioErrorBtn, &QPushButton::clicked, this,
		&OutputAudioTestControl::on_audioErrorBtn_clicked);
	connect(form.testAudioBtn, &QPushButton::clicked, this,
		&OutputAudioTestControl::on_testAudioBtn_clicked);
	EngineEventObserve::SubscribeEvents(this, {"OnPlaybackMuted"});
}

OutputAudioTestControl::~OutputAudioTestControl()
{
	// The hub may already be gone at shutdown, hence the null test.
	if (EngineEventObserve *hub = EngineEventObserve::Instance())
		hub->Unsubscribe("OnPlaybackMuted", this);
	// The sound ends before the source goes.
	delete testSound;
}

void OutputAudioTestControl::on_deskCombo_activated(int index)
{
	ApplyDeviceChoice(source, form.deskCombo, index, host);
}

void OutputAudioTestControl::OnPlaybackMuted(bool muted)
{
	form.ShowMuted(muted);
}

void OutputAudioTestControl::on_muteButton_clicked(bool checked)
{
	SpeakerPageForm::RequestPlaybackMute(checked);
}

void OutputAudioTestControl::on_audioErrorBtn_clicked()
{
	form.ShowHelp();
}

void OutputAudioTestControl::on_testAudioBtn_clicked()
{
	testSound->Toggle();
}

bool OutputAudioTestControl::eventFilter(QObject *object, QEvent *event)
{
	// The form decides first; events it does not swallow get the normal handling.
	return form.SwallowsWheel(object, event) || QWidget::eventFilter(object, event);
}
