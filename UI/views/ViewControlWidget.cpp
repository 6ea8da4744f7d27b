/*
 * Builds one of three button sets over a video view and turns clicks into requests. Each Create
 * method stores the user, adds its buttons and ends in FinishButtons, which gives them their first
 * state. A click asks for the opposite of what the button's "mute" property or the stored access
 * level says, and leaves both alone. The Update methods change the property later, so until then a
 * second click repeats the same request.
 */
#include "ViewControlWidget.h"
#include "VideoViewHost.h"

#include "OBSApp.h"
#include "RoomClient.h"
#include "WidgetHelpers.h"

#include <QGridLayout>
#include <QPushButton>

namespace
{

// A missing button or an unset property counts as not muted.
bool IsMuteShown(const QPushButton *button)
{
	return button && button->property("mute").toBool();
}

void ShowMute(QPushButton *button, bool muted)
{
	// An unchanged state returns early and saves the restyling.
	if (!button || button->property("mute").toBool() == muted)
		return;
	button->setProperty("mute", muted);
	// Qt does not reapply style sheet rules when a dynamic property changes, so the new look needs
	// a repolish.
	RepolishWidget(button);
	button->update();
}

} // namespace

ViewControlWidget::ViewControlWidget(QWidget *parent) : QWidget(parent)
{
	auto *outer = new QGridLayout(this);
	outer->setSpacing(0);
	outer->setContentsMargins(0, 0, 0, 0);
	buttonGrid = new QGridLayout;
	buttonGrid->setHorizontalSpacing(8);
	buttonGrid->setVerticalSpacing(4);
	buttonGrid->setContentsMargins(0, 0, 0, 2);
	// In the top right corner, clear of the nickname (bottom left, or in the middle while
	// the video is muted) and of the access label (top left).
	outer->addLayout(buttonGrid, 0, 0, Qt::AlignRight | Qt::AlignTop);
}

ViewControlWidget::~ViewControlWidget() = default;

// The button becomes a child of this overlay, which deletes it. It takes no focus, so a click does
// not pull the keyboard focus away from another widget.
QPushButton *ViewControlWidget::AddButton(const char *name, int row, int column,
					   void (ViewControlWidget::*slot)())
{
	auto *button = new QPushButton(this);
	button->setObjectName(name);
	button->setFocusPolicy(Qt::NoFocus);
	button->setCursor(Qt::PointingHandCursor);
	buttonGrid->addWidget(button, row, column, 1, 1);
	connect(button, &QPushButton::clicked, this, slot);
	return button;
}

void ViewControlWidget::CreateSelfButtons(SharedUserPtr newUser)
{
	user = std::move(newUser);
	muteAudioBtn = AddButton("muteAudioBtn", 0, 0, &ViewControlWidget::OnMuteAudioClicked);
	muteVideoBtn = AddButton("muteVideoBtn", 0, 1, &ViewControlWidget::OnMuteVideoClicked);
	mutePlaybackBtn =
	    AddButton("mutePlaybackBtn", 0, 2, &ViewControlWidget::OnMutePlaybackClicked);
	// Set here because FinishButtons handles only the audio and video buttons.
	mutePlaybackBtn->setProperty("mute", user && user->IsPlaybackMuted());
	FinishButtons();
}

void ViewControlWidget::CreateAccessButtons(SharedUserPtr newUser)
{
	user = std::move(newUser);
	sendMasterBtn = AddButton("sendMasterBtn", 0, 0, &ViewControlWidget::OnSendMasterClicked);
	sendDrawBtn = AddButton("sendDrawBtn", 0, 1, &ViewControlWidget::OnSendDrawClicked);
	muteAudioBtn = AddButton("muteAudioBtn", 0, 2, &ViewControlWidget::OnMuteAudioClicked);
	// The fourth and fifth buttons go to a second row, so no row holds more than three.
	muteVideoBtn = AddButton("muteVideoBtn", 1, 0, &ViewControlWidget::OnMuteVideoClicked);
	closeConnectBtn =
	    AddButton("closeConnectBtn", 1, 1, &ViewControlWidget::OnCloseConnectClicked);
	FinishButtons();
}

void ViewControlWidget::CreateMuteButtons(SharedUserPtr newUser)
{
	user = std::move(newUser);
	muteAudioBtn = AddButton("muteAudioBtn", 0, 0, &ViewControlWidget::OnMuteAudioClicked);
	muteVideoBtn = AddButton("muteVideoBtn", 0, 1, &ViewControlWidget::OnMuteVideoClicked);
	closeConnectBtn =
	    AddButton("closeConnectBtn", 0, 2, &ViewControlWidget::OnCloseConnectClicked);
	FinishButtons();
}

void ViewControlWidget::FinishButtons()
{
	// Both mute buttons must exist by now, as they do in all three sets. The property is set to
	// false first, so the updates below restyle only a button whose user is muted.
	muteAudioBtn->setProperty("mute", false);
	muteVideoBtn->setProperty("mute", false);
	if (user) {
		UpdateMuteAudio(user->IsAudioMute());
		UpdateMuteVideo(user->IsVideoMute());
	}
	TakeAccessLevel();
}

void ViewControlWidget::TakeAccessLevel()
{
	const int level = user ? user->UserAccessLevel() : 0;
	// The stored level starts at 0, so a user at level 0 leaves here with the send-draw button
	// still enabled.
	if (level == accessLevel)
		return;
	accessLevel = level;
	if (sendDrawBtn)
		sendDrawBtn->setEnabled(level != 3);
}

void ViewControlWidget::UpdateMuteAudio(bool muted)
{
	ShowMute(muteAudioBtn, muted);
}

void ViewControlWidget::UpdateMuteVideo(bool muted)
{
	ShowMute(muteVideoBtn, muted);
}

void ViewControlWidget::UpdateMutePlayback(bool muted)
{
	ShowMute(mutePlaybackBtn, muted);
}

void ViewControlWidget::OnSendMasterClicked()
{
	// Level 3 counts as holding master access: the click then sends false to revoke it, and at
	// other levels true to grant it.
	if (RoomClient *room = RoomClient::Instance(); room && user)
		room->SetUserMasterAccess(user, accessLevel != 3);
}

void ViewControlWidget::OnSendDrawClicked()
{
	// Level 1 counts as holding drawing access. At level 1 this button sends false while the
	// master button sends true.
	if (RoomClient *room = RoomClient::Instance(); room && user)
		room->SetUserDrawAccess(user, accessLevel != 1);
}

void ViewControlWidget::OnMuteAudioClicked()
{
	RoomClient *room = RoomClient::Instance();
	if (!user || !room)
		return;
	// Read from the button, not from the user, so the request matches what the person clicking
	// sees.
	const bool mute = !IsMuteShown(muteAudioBtn);
	if (user->IsSelf())
		room->MuteUserAudio(mute);
	else
		room->MuteUserAudio(user, mute);
}

void ViewControlWidget::OnMuteVideoClicked()
{
	if (!user)
		return;
	const bool mute = !IsMuteShown(muteVideoBtn);
	// Another user's video is muted through the room; the local camera goes through the main
	// window, even when there is no room client.
	if (!user->IsSelf()) {
		if (RoomClient *room = RoomClient::Instance())
			room->MuteUserVideo(user, mute);
		return;
	}
	// The main window mutes the camera at once and tells the room a little later.
	if (VideoViewHost *host = GetVideoViewHost())
		host->MuteLocalVideo(mute);
}

// Needs no user, as the request concerns the local playback as a whole.
void ViewControlWidget::OnMutePlaybackClicked()
{
	if (RoomClient *room = RoomClient::Instance())
		room->MuteLocalPlayback(!IsMuteShown(mutePlaybackBtn));
}

void ViewControlWidget::OnCloseConnectClicked()
{
	if (RoomClient *room = RoomClient::Instance(); room && user)
		room->CloseConnect(user);
}

void ViewControlWidget::resizeEvent(QResizeEvent *event)
{
	const int w = width();
	// The edge steps at widths 298 and 565, the spacing only at 565. A width of 300 gives 32 pixel
	// buttons 8 apart; 600 gives 48 pixel buttons 24 apart, so a row of three takes 3 * 48 + 2 *
	// 24 = 192 pixels.
	const int edge = w < 298 ? 24 : w < 565 ? 32 : 48;
	buttonGrid->setHorizontalSpacing(w < 565 ? 8 : 24);
	// Each set makes only some of the six buttons; the others stay null and are skipped.
	for (QPushButton *button :
	     {sendMasterBtn, sendDrawBtn, muteAudioBtn, muteVideoBtn, mutePlaybackBtn, closeConnectBtn})
		if (button)
			button->setFixedSize(edge, edge);
	QWidget::resizeEvent(event);
}
