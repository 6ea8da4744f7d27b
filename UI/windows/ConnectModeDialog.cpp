/*
 * Runs the host's dialog for the stage connection: a button that opens or closes it, the choice of
 * audio or video, and the choice of layout. A click on the button sends a request to the room
 * client, and OnOpenRoomConnect, fed by the event hub, then changes the button and locks the mode.
 * Hub events about users lead to a new count, which the label shows and the closing question uses.
 * Each choice exists as a picture button and a radio button, in separate groups with equal ids,
 * and the click handlers keep the two in step.
 */
#include "ConnectModeDialog.h"
#include "ui_ConnectModeDialog.h"

#include "BasicMsgBox.h"
#include "BasicTips.h"
#include "EngineEventObserve.h"
#include "OBSApp.h"
#include "RoomClient.h"
#include "WidgetHelpers.h"

#include <RtcMixLayout.h>

#include <vector>

namespace
{

// Constructor and destructor both walk this list, so a name added here is subscribed and
// unsubscribed alike. Each name matches a slot of the dialog.
const char *const hubEvents[] = {"OnOpenRoomConnect", "OnRoomStop", "OnAddRtcUser",
				 "OnRemoveRtcUser", "OnClearRtcUsers"};

// The confirmation's look: two buttons, OK in red.
constexpr int closeConnectBoxType = 3;
// The toast's level when the mode cannot change.
constexpr int modeLockedTipLevel = 3;

} // namespace

ConnectModeDialog::ConnectModeDialog(QWidget *parent)
    : QDialog(parent), ui(new Ui::ConnectModeDialog)
{
	ui->setupUi(this);
	setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);

	// This property is where the open state is kept: IsOpen reads it and OnOpenRoomConnect writes
	// it. There is no second flag to keep in step.
	ui->connectBtn->setProperty("open", false);
	ui->connectBtn->setText(QTStr("OpenConnect"));
	ui->modeLabel->setText(QTStr("ConnectMode"));
	ui->videoLabel->setText(QTStr("VideoLayout"));
	ui->videoConnectBtn->setText(QTStr("VideoConnect"));
	ui->videoConnectRadioBtn->setText(QTStr("VideoConnect"));
	ui->audioConnectBtn->setText(QTStr("AudioConnect"));
	ui->audioConnectRadioBtn->setText(QTStr("AudioConnect"));
	ui->masterLayoutBtn->setText(QTStr("MasterLayout"));
	ui->masterLayoutRadioBtn->setText(QTStr("MasterLayout"));
	ui->mutiLayoutBtn->setText(QTStr("MutiLayout"));
	ui->mutiLayoutRadioBtn->setText(QTStr("MutiLayout"));

	const QString videoActive = ":res/images/connect/icon_video_connect_active.svg";
	ui->videoConnectBtn->SetIcons(videoActive, videoActive);
	ui->videoConnectBtn->SetCheckedIcons(videoActive, videoActive);
	ui->videoConnectBtn->SetDisabledIcon(":res/images/connect/icon_video_connect_normal.svg");
	const QString audioActive = ":res/images/connect/icon_audio_connect_active.svg";
	ui->audioConnectBtn->SetIcons(audioActive, audioActive);
	ui->audioConnectBtn->SetCheckedIcons(audioActive, audioActive);
	ui->audioConnectBtn->SetDisabledIcon(":res/images/connect/icon_audio_connect_normal.svg");
	const QString master = ":res/images/connect/icon_master_layout_active.svg";
	ui->masterLayoutBtn->SetIcons(master, master);
	ui->masterLayoutBtn->SetCheckedIcons(master, master);
	const QString multi = ":res/images/connect/icon_muti_layout_active.svg";
	ui->mutiLayoutBtn->SetIcons(multi, multi);
	ui->mutiLayoutBtn->SetCheckedIcons(multi, multi);
	ui->masterLayoutBtn->setIconSize(QSize(110, 70));
	ui->mutiLayoutBtn->setIconSize(QSize(110, 70));

	// Both buttons of a choice carry the same id, so a click on either reaches the handler with
	// the same value, and the mode's checkedId() can go to the room as it is.
	ui->modeGroup->setId(ui->audioConnectBtn, AudioConnection);
	ui->modeGroup->setId(ui->videoConnectBtn, VideoConnection);
	ui->modeRadioGroup->setId(ui->audioConnectRadioBtn, AudioConnection);
	ui->modeRadioGroup->setId(ui->videoConnectRadioBtn, VideoConnection);
	ui->layoutGroup->setId(ui->masterLayoutBtn, int(StageViewLayout::Strip));
	ui->layoutGroup->setId(ui->mutiLayoutBtn, int(StageViewLayout::Grid));
	ui->layoutRadioGroup->setId(ui->masterLayoutRadioBtn, int(StageViewLayout::Strip));
	ui->layoutRadioGroup->setId(ui->mutiLayoutRadioBtn, int(StageViewLayout::Grid));

	// Named after the button that opens it, not the output-mode dialog.
	ui->customTitle->SetTitle(this, QTStr("AVConnect"));

	// idClicked is sent for a user's click and not for setChecked(), so the handlers can check the
	// twin button without calling themselves again.
	connect(ui->modeGroup, &QButtonGroup::idClicked, this, &ConnectModeDialog::OnModeClicked);
	connect(ui->modeRadioGroup, &QButtonGroup::idClicked, this,
		&ConnectModeDialog::OnModeClicked);
	connect(ui->layoutGroup, &QButtonGroup::idClicked, this,
		&ConnectModeDialog::OnLayoutClicked);
	connect(ui->layoutRadioGroup, &QButtonGroup::idClicked, this,
		&ConnectModeDialog::OnLayoutClicked);

	// The dialog is made at its first opening, when users may be on the stage already whose join
	// events it never heard.
	CountStageUsers();

	if (EngineEventObserve *hub = EngineEventObserve::Instance())
		for (const char *name : hubEvents)
			hub->Subscribe(name, this);
}

ConnectModeDialog::~ConnectModeDialog()
{
	// The hub may be gone before the dialog, so it is tested again here.
	if (EngineEventObserve *hub = EngineEventObserve::Instance())
		for (const char *name : hubEvents)
			hub->Unsubscribe(name, this);
	delete ui;
}

bool ConnectModeDialog::IsOpen() const
{
	return ui->connectBtn->property("open").toBool();
}

// The room's own list of users on the stage: a join the RTC room reports twice, or a leave
// of a user that was never counted, cannot put the dialog out of step with it.
void ConnectModeDialog::CountStageUsers()
{
	// Zeroed first, so that without a room client the label shows none instead of an old count.
	connectedCount = 0;
	if (RoomClient *room = RoomClient::Instance()) {
		std::vector<SharedUserPtr> users;
		std::string mainView;
		room->GetUsers(users, mainView);
		connectedCount = int(users.size());
	}
	ShowConnectedCount();
}

void ConnectModeDialog::ShowConnectedCount()
{
	ui->videoConnectStatusLabel->setText(QTStr("VideoConnectStatus").arg(connectedCount));
}

// setupUi connects this slot by its name, on_ plus the button's object name plus the signal.
// Renaming the slot or the button breaks the click without a compile error.
void ConnectModeDialog::on_connectBtn_clicked()
{
	const bool open = IsOpen();
	// Closing with users on the stage asks first and names their number: with 2 connected the
	// question says 2, with 0 the request goes out at once. Opening does not ask.
	if (open && connectedCount >= 1) {
		const int answer = BasicMsgBox::ShowMsgBox(
		    this, QTStr("MsgBox.CloseAVConnect").arg(connectedCount), QTStr("CloseConnect"),
		    QTStr("Basic.MsgBox.Cancel"), QTStr("Basic.MsgBox.Title"), closeConnectBoxType);
		// Just the answer 1 goes on; any other result leaves the connection open.
		if (answer != 1)
			return;
	}
	// The state changes when the room acknowledges, in OnOpenRoomConnect.
	if (RoomClient *room = RoomClient::Instance())
		room->SendOpenMicrophone(ui->modeGroup->checkedId(), !open, true);
}

void ConnectModeDialog::OnOpenRoomConnect(bool open)
{
	ui->connectBtn->setProperty("open", open);
	// Qt does not restyle a widget when a dynamic property changes, so rules that depend on "open"
	// need this.
	RepolishWidget(ui->connectBtn);
	// While open, the mode in use stays enabled and the other is greyed. Opened with video, both
	// video buttons stay enabled and both audio buttons do not; closing enables all four.
	for (QAbstractButton *button : {static_cast<QAbstractButton *>(ui->audioConnectBtn),
					static_cast<QAbstractButton *>(ui->audioConnectRadioBtn),
					static_cast<QAbstractButton *>(ui->videoConnectBtn),
					static_cast<QAbstractButton *>(ui->videoConnectRadioBtn)})
		button->setEnabled(!open || button->isChecked());
	ui->connectBtn->setText(QTStr(open ? "CloseConnect" : "OpenConnect"));
}

void ConnectModeDialog::OnModeClicked(int id)
{
	// The mode was sent along with the open request, so it stays fixed until the connection is
	// closed.
	if (IsOpen()) {
		BasicTips::ShowTips(ui->mainWidget, QTStr("MsgBox.ConnectModeChange"),
				    modeLockedTipLevel);
		return;
	}
	if (id == VideoConnection) {
		ui->videoConnectBtn->setChecked(true);
		ui->videoConnectRadioBtn->setChecked(true);
	} else {
		ui->audioConnectBtn->setChecked(true);
		ui->audioConnectRadioBtn->setChecked(true);
	}
}

void ConnectModeDialog::OnLayoutClicked(int id)
{
	// An id that is not the strip's checks the grid's buttons: 0 gives the strip, 2 the grid.
	if (id != int(StageViewLayout::Strip)) {
		ui->mutiLayoutBtn->setChecked(true);
		ui->mutiLayoutRadioBtn->setChecked(true);
	} else {
		ui->masterLayoutBtn->setChecked(true);
		ui->masterLayoutRadioBtn->setChecked(true);
	}
	// At once, whether the connection is open or not.
	emit VideoLayoutChosen(id);
}

void ConnectModeDialog::OnAddRtcUser(SharedUserPtr liveUser)
{
	(void)liveUser;
	CountStageUsers();
}

void ConnectModeDialog::OnRemoveRtcUser(SharedUserPtr liveUser)
{
	(void)liveUser;
	CountStageUsers();
}

void ConnectModeDialog::OnClearRtcUsers()
{
	// Everyone has left, so the count is set without asking the room for its list.
	connectedCount = 0;
	ShowConnectedCount();
}

void ConnectModeDialog::OnRoomStop(int code)
{
	(void)code;
	// This ends a running exec(). The main window keeps the object, which goes on hearing the hub
	// for the next opening.
	close();
}
