/*
 * Builds a mute button and a fader popup for the desktop-audio source and keeps the button in step
 * with the playback mute. A click goes to the room client and shows a toast; a mute event only
 * updates the button.
 */
#include "OutputVolumeControl.h"
#include "AudioBarPopup.h"
#include "AudioCalls.h"
#include "EngineEventObserve.h"
#include "OBSApp.h"
#include "RoomClient.h"
#include "ViewTips.h"
#include "VolumeFaderControl.h"

#include <QPushButton>

#include <enginekit/LiveCoreEngine.h>

OutputVolumeControl::OutputVolumeControl(QWidget *parent)
    : QWidget(parent), source(GetOutputChannelSource(ChannelDesktopAudio))
{
	popup = AudioBarPopup::CreateFaderPopup(source, this);

	SharedUserPtr localUser = RoomClient::LocalUser();
	button = AudioBarPopup::CreateVolumeButton(this, localUser && localUser->IsPlaybackMuted());
	connect(button, &QPushButton::clicked, this, &OutputVolumeControl::OnMutedClicked);

	popupFilter = new AudioBarPopup(this, button, popup);
	EngineEventObserve::SubscribeEvents(this, {"OnPlaybackMuted"});
}

OutputVolumeControl::~OutputVolumeControl()
{
	delete popupFilter;
}

void OutputVolumeControl::OnMutedClicked(bool checked)
{
	if (RoomClient *room = RoomClient::Instance())
		room->MuteLocalPlayback(checked);
	if (checked)
		ShowViewTip(this, QTStr("LoopbackRecordMuted"), TipInfo);
	else
		ShowViewTip(this, QTStr("LoopbackRecordOpend"), TipSuccess);
}

void OutputVolumeControl::OnPlaybackMuted(bool muted)
{
	// In Qt setChecked emits toggled but not clicked, so a mute from elsewhere does not run
	// OnMutedClicked and shows no second toast.
	if (button->isChecked() != muted)
		button->setChecked(muted);
}
