/*
 * Builds the widgets of a speaker page and carries out the small reactions its pages have in
 * common. Build must run first, since the later calls use the pointers it fills. Mute travels in
 * two separate steps: RequestPlaybackMute passes the wish to the room, and ShowMuted sets the
 * button to the state it is given.
 */
#include "SpeakerPageForm.h"
#include "DeviceTestHelpers.h"
#include "OBSApp.h"
#include "RoomClient.h"
#include "WidgetHelpers.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <util/config-file.h>

#include <algorithm>

void SpeakerPageForm::Build(QWidget *page, QWidget *levelControl)
{
	auto *title = new QLabel(QTStr("Desktop"), page);
	title->setObjectName("deskLabel");
	deskCombo = new QComboBox(page);
	deskCombo->setObjectName("deskCombo");
	deskCombo->setMinimumSize(300, 32);
	MakeListViewComboBox(deskCombo);
	// The page becomes the list's event filter, which is how wheel events get to SwallowsWheel.
	deskCombo->installEventFilter(page);

	muteButton = new QPushButton(page);
	muteButton->setObjectName("muteButton");
	muteButton->setCheckable(true);
	muteButton->setFixedSize(24, 24);
	testAudioBtn = new QPushButton(QTStr("DesktopTestStart"), page);
	testAudioBtn->setObjectName("testAudioBtn");
	testAudioBtn->setCheckable(true);
	testAudioBtn->setMinimumSize(208, 32);
	// The text is set before the width is measured from it below: a text 100 pixels wide gives
	// 112, one of 40 stays at 78.
	audioErrorBtn = new QPushButton(QTStr("OutputDevicesError"), page);
	audioErrorBtn->setObjectName("audioErrorBtn");
	// Wide enough for its text in every language.
	audioErrorBtn->setMinimumSize(
	    std::max(78, audioErrorBtn->fontMetrics().horizontalAdvance(audioErrorBtn->text()) + 12),
	    24);
	for (QPushButton *button : {muteButton, testAudioBtn, audioErrorBtn})
		button->setCursor(Qt::PointingHandCursor);

	testSoundError = new QLabel(page);
	testSoundError->setObjectName("testSoundError");
	testSoundError->setWordWrap(true);
	testSoundError->hide();

	pluginTipLabel = new QLabel(page);
	pluginTipLabel->setObjectName("pluginTipLabel");
	pluginTipLabel->setOpenExternalLinks(true);
	pluginTipLabel->setWordWrap(true);
	// With no address configured the tip keeps an empty text.
	const char *url = config_get_string(App()->GetGlobalConfig(), "URL", "SoundPluginUrl");
	if (url && *url)
		pluginTipLabel->setText(QTStr("SoundPluginTips").arg(QString::fromUtf8(url)));
	pluginTipLabel->hide();

	auto *grid = new QGridLayout;
	grid->setHorizontalSpacing(16);
	grid->setVerticalSpacing(20);
	grid->addWidget(muteButton, 0, 0);
	// The grid has 20 columns: mute takes the first and the level control the other 19, while the
	// row below is split 15 to 5.
	grid->addWidget(levelControl, 0, 1, 1, 19);
	grid->addWidget(testAudioBtn, 1, 0, 1, 15);
	grid->addWidget(audioErrorBtn, 1, 15, 1, 5);
	grid->addWidget(testSoundError, 2, 0, 1, 20);
	grid->addWidget(pluginTipLabel, 3, 0, 1, 20);

	auto *layout = new QVBoxLayout(page);
	layout->setAlignment(Qt::AlignTop);
	layout->setSpacing(20);
	layout->setContentsMargins(24, 24, 80, 24);
	layout->addWidget(title);
	layout->addWidget(deskCombo);
	layout->addLayout(grid);
}

void SpeakerPageForm::ShowMuted(bool muted)
{
	// setChecked emits toggled on a change but never clicked, so following the room's state does
	// not look like a press.
	if (muteButton->isChecked() != muted)
		muteButton->setChecked(muted);
}

void SpeakerPageForm::RequestPlaybackMute(bool mute)
{
	// Without a room client the request is dropped.
	if (RoomClient *room = RoomClient::Instance())
		room->MuteLocalPlayback(mute);
}

void SpeakerPageForm::ShowHelp()
{
	ShowDeviceErrorTip(audioErrorBtn, "DesktopTips");
}

// The opened list is a window of its own, so its scrolling does not pass through here.
bool SpeakerPageForm::SwallowsWheel(QObject *object, QEvent *event) const
{
	// Scrolling over the closed list must not change the device.
	return object == deskCombo && event->type() == QEvent::Wheel;
}
