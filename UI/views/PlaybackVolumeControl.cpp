/*
 * Ties a volume slider and a checkable mute button to the engine's playback device. Slider moves
 * go straight to the engine, while button clicks go to the room client; the OnPlaybackMuted event
 * then brings the button into line with the reported state.
 */
#include "PlaybackVolumeControl.h"
#include "AudioBarPopup.h"
#include "EngineEventObserve.h"
#include "OBSApp.h"
#include "RoomClient.h"
#include "SliderAbsoluteSetStyle.h"
#include "ViewTips.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSlider>

#include <enginekit/LiveCoreEngine.h>

PlaybackVolumeControl::PlaybackVolumeControl(QWidget *parent) : QWidget(parent)
{
	popup = new QFrame(this);
	popup->setObjectName("controlFrame");
	AudioBarPopup::PreparePopup(popup);
	slider = new QSlider(Qt::Horizontal, popup);
	SliderAbsoluteSetStyle::Apply(slider);
	slider->setRange(0, 100);
	slider->setFixedHeight(14);
	LiveCoreEngine *engine = LiveCoreEngine::GetEngine();
	// Set before valueChanged is connected, so showing the engine's volume does not write it back.
	slider->setValue(engine->PlaybackVolume());
	auto *popupLayout = new QHBoxLayout(popup);
	popupLayout->setContentsMargins(10, 0, 10, 0);
	popupLayout->addWidget(slider);

	button = AudioBarPopup::CreateVolumeButton(this, engine->PlaybackDeviceMute());
	// Every change applies: a drag, a click on the groove, the wheel and the keys.
	connect(slider, &QSlider::valueChanged, this, &PlaybackVolumeControl::OnSliderChanged);
	connect(button, &QPushButton::clicked, this, &PlaybackVolumeControl::OnMutedClicked);

	popupFilter = new AudioBarPopup(this, button, popup);
	EngineEventObserve::SubscribeEvents(this, {"OnPlaybackMuted"});
}

PlaybackVolumeControl::~PlaybackVolumeControl()
{
	delete popupFilter;
}

void PlaybackVolumeControl::OnSliderChanged()
{
	const int volume = slider->value();
	LiveCoreEngine::GetEngine()->SetPlaybackVolume(volume);
	// click() rather than setChecked(), because only click() emits clicked and so reaches
	// OnMutedClicked(false). Volume 0 leaves the mute state alone.
	if (volume != 0 && button->isChecked())
		button->click();
}

void PlaybackVolumeControl::OnMutedClicked(bool checked)
{
	if (RoomClient *room = RoomClient::Instance())
		room->MuteLocalPlayback(checked);
}

void PlaybackVolumeControl::OnPlaybackMuted(bool muted)
{
	// A click has already toggled the button, so its own event matches here and shows no toast.
	if (button->isChecked() == muted)
		return;
	button->setChecked(muted);
	if (muted)
		ShowViewTip(this, QTStr("PlaybackMuted"), TipInfo);
	else
		ShowViewTip(this, QTStr("PlaybackOpend"), TipSuccess);
}
