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

	SharedUserPtr localUser = RoomClient::Instance()->GetLocalUser();
	button = AudioBarPopup::CreateVolumeButton(this, localUser && localUser->IsPlaybackMuted());
	connect(button, &QPushButton::clicked, this, &OutputVolumeControl::OnMutedClicked);

	popupFilter = new AudioBarPopup(this, button, popup);
	EngineEventObserve::Instance()->Subscribe("OnPlaybackMuted", this);
}

OutputVolumeControl::~OutputVolumeControl()
{
	EngineEventObserve::Instance()->Unsubscribe("OnPlaybackMuted", this);
	delete popupFilter;
}

void OutputVolumeControl::OnMutedClicked(bool checked)
{
	RoomClient::Instance()->MuteLocalPlayback(checked);
	if (checked)
		ShowViewTip(this, QTStr("LoopbackRecordMuted"), TipInfo);
	else
		ShowViewTip(this, QTStr("LoopbackRecordOpend"), TipSuccess);
}

void OutputVolumeControl::OnPlaybackMuted(bool muted)
{
	if (button->isChecked() != muted)
		button->setChecked(muted);
}
