#include "InputVolumeControl.h"
#include "AudioBarPopup.h"
#include "AudioCalls.h"
#include "InputVolumeButton.h"
#include "VolumeFaderControl.h"

#include <QVBoxLayout>

#include <enginekit/LiveCoreEngine.h>

InputVolumeControl::InputVolumeControl(QWidget *parent)
    : QWidget(parent), source(GetOutputChannelSource(ChannelMicrophone))
{
	popup = AudioBarPopup::CreateFaderPopup(source, this);

	button = new InputVolumeButton(source, this);
	button->SetRoundBackground(true);
	button->setFixedSize(38, 38);
	auto *layout = new QVBoxLayout(this);
	layout->setContentsMargins(0, 0, 0, 0);
	layout->addWidget(button);

	popupFilter = new AudioBarPopup(this, button, popup);
}

InputVolumeControl::~InputVolumeControl()
{
	delete popupFilter;
	delete popup;
	delete button;
}
