/*
 * Builds the main window's frame in a grid and keeps it in step with the live: title bar in row 0,
 * outage banner in row 1, and left column, centre and right panel in row 2. Room events from the
 * hub switch the output control, title bar and call button, while a LinkWatch made last drives the
 * banner. UpdateForMode shows the buttons that fit role and output mode and rebuilds the volume
 * controls. For a screen share the users tab leaves the right panel as a window of its own
 * (FloatUsersTab) and later returns (DockUsersTab).
 */
#include "MainWindowFrame.h"
#include "EngineEventObserve.h"
#include "InputVolumeControl.h"
#include "LinkWatch.h"
#include "MainWindowGeometry.h"
#include "OBSApp.h"
#include "OutputControlWidget.h"
#include "OutputStatisWidget.h"
#include "OutputVolumeControl.h"
#include "PlaybackVolumeControl.h"
#include "RoomClient.h"
#include "ShareTipWidget.h"
#include "SourceControlWidget.h"
#include "TitleBar.h"
#include "ToolButton.h"
#include "UsersListWidget.h"
#include "UsersTabWidget.h"
#include "WebViewWidget.h"
#include "WidgetHelpers.h"

#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <enginekit/LiveCoreEngine.h>

#include <algorithm>

namespace
{

// The banner's words for what is down: the room, a link of the live (real-time, or the push
// to the server), or both.
const char *OutageKey(const LinkWatch &links)
{
	// A real-time outage is named before a CDN one if both are down. The last line takes the room
	// to be the cause, so this is to be called while something is down, as ShowLinks does.
	if (links.RtcDown())
		return links.RoomDown() ? "OutageRoomAndRtc" : "OutageRtc";
	if (links.CdnDown())
		return links.RoomDown() ? "OutageRoomAndCdn" : "OutageCdn";
	return "OutageRoom";
}

} // namespace

MainWindowFrame::MainWindowFrame(QWidget *window, QGridLayout *grid) : QObject(window)
{
	BuildTitleBar(window, grid);
	BuildLeftColumn(grid);
	BuildCenterPage(grid);
	BuildRightPanel(window, grid);
	EngineEventObserve::SubscribeEvents(
	    this, {"OnRoomStart", "OnRoomStop", "OnOpenRoomConnect", "OnConnectStatusChanged"});
	// After the frame's own subscriptions: the live state is set before the links' is shown.
	links = new LinkWatch(this);
	// LinkWatch sends Changed before Restored, so ShowLinks hides the outage text first and
	// ShowLinksBack then shows the good news.
	connect(links, &LinkWatch::Changed, this, &MainWindowFrame::ShowLinks);
	connect(links, &LinkWatch::Restored, this, &MainWindowFrame::ShowLinksBack);
}

void MainWindowFrame::BuildTitleBar(QWidget *window, QGridLayout *grid)
{
	const LoginData &login = RoomClient::Login();
	titleBar = new TitleBar(grid->parentWidget());
	titleBar->setObjectName("titleBar");
	titleBar->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
	titleBar->setMinimumHeight(44);
	titleBar->InitConnections(window, QString::fromStdString(login.nickname),
				  QString::fromStdString(login.account));
	grid->addWidget(titleBar, 0, 0, 1, 3);

	// Under the title bar, across the window; hidden while every link works.
	outageBanner = new QLabel(grid->parentWidget());
	outageBanner->setObjectName("outageBanner");
	outageBanner->setWordWrap(true);
	outageBanner->setAlignment(Qt::AlignCenter);
	// Ignored across, so a long message wraps within the window's width and does not push the
	// window wider.
	outageBanner->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
	outageBanner->hide();
	grid->addWidget(outageBanner, 1, 0, 1, 3);
	// Takes down the "back" message after a while; ShowLinks stops it when a new outage begins.
	bannerTimer = new QTimer(this);
	bannerTimer->setSingleShot(true);
	connect(bannerTimer, &QTimer::timeout, outageBanner, &QWidget::hide);
	// The share tip exists just for logins that may share, hence the null test in ShowShareTip.
	if (login.pushSharingEnabled) {
		shareTip = new ShareTipWidget(window);
		shareTip->setObjectName("shareTipWidget");
		shareTip->SetShareLink(QString::fromStdString(login.preview));
		shareTip->SetQrCodeUrl(QString::fromStdString(login.qrCode));
	}
}

ShareTipWidget *MainWindowFrame::ShareTip() const
{
	return shareTip;
}

void MainWindowFrame::ShowShareTip(QWidget *window)
{
	if (!shareTip)
		return;
	QWidget *button = titleBar->ShareButton();
	const QPoint corner = button->mapTo(window, button->rect().bottomRight());
	// The tip's right edge lines up with the button's and its top with the title bar's lower edge.
	// With the button ending at 1200 and a tip 300 wide, x is 900 in the window, then mapped to
	// the screen because the tip is placed in global coordinates.
	shareTip->move(
	    window->mapToGlobal(QPoint(corner.x() - shareTip->width(), titleBar->height())));
	shareTip->show();
}

ToolButton *MainWindowFrame::MakeToolButton(QWidget *parent, const char *textKey,
					    const char *normalIcon, const char *hoverIcon)
{
	auto *button = new ToolButton(parent);
	button->setText(QTStr(textKey));
	button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
	button->setIconSize(QSize(32, 32));
	button->setMinimumSize(80, 72);
	button->setCursor(Qt::PointingHandCursor);
	button->SetIcons(normalIcon, hoverIcon);
	return button;
}

ToolButton *MainWindowFrame::AddModeButton(const char *name, const char *textKey,
					   const char *normalIcon, const char *hoverIcon)
{
	ToolButton *button = MakeToolButton(leftFrame, textKey, normalIcon, hoverIcon);
	button->setObjectName(name);
	leftTopLayout->addWidget(button, 0, Qt::AlignHCenter);
	if (++modeButtons == 3)
		leftTopLayout->setContentsMargins(0, 0, 0, 0);
	// The new button's text may be the widest thing in the column, so the width is worked out
	// again.
	FitLeftColumn();
	return button;
}

void MainWindowFrame::BuildLeftColumn(QGridLayout *grid)
{
	leftFrame = new QFrame(grid->parentWidget());
	leftFrame->setObjectName("leftFrame");
	leftFrame->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Expanding);
	leftFrame->setMinimumWidth(minimumLeftWidth);

	addInteract =
	    MakeToolButton(leftFrame, "WebInteract", ":res/images/web/icon_interact_normal.svg",
			   ":res/images/web/icon_interact_active.svg");
	addInteract->setObjectName("addInteract");
	SharedUserPtr local = RoomClient::LocalUser();
	// Without a local user the role is unknown and the button stays hidden. This is a first state;
	// UpdateForMode decides again with the output mode.
	const int role = local ? local->GetUserRole() : RoleUnknown;
	addInteract->setVisible(role == RoleMaster || role == RoleGuest);
	connect(addInteract, &QToolButton::clicked, this, &MainWindowFrame::InteractClicked);

	openAVConnect = MakeToolButton(leftFrame, "AVConnect",
				       ":res/images/connect/icon_avconnect_normal.svg",
				       ":res/images/connect/icon_avconnect_active.svg");
	openAVConnect->setObjectName("openAVConnect");
	connect(openAVConnect, &QToolButton::clicked, this, &MainWindowFrame::AVConnectClicked);

	callButton = MakeToolButton(leftFrame, "RequestConnect",
				    ":res/images/connect/call_request_normal.svg",
				    ":res/images/connect/call_request_active.svg");
	callButton->setObjectName("callButton");
	callButton->SetDisabledIcon(":res/images/connect/call_disabled.svg");
	// Disabled until OnRoomStart: a request for the stage makes sense during a live.
	callButton->setEnabled(false);
	callButton->hide();
	connect(callButton, &QToolButton::clicked, this, &MainWindowFrame::CallClicked);

	leftLayout = new QVBoxLayout(leftFrame);
	leftLayout->setContentsMargins(0, 0, 0, 0);
	leftTopLayout = new QVBoxLayout();
	leftTopLayout->setContentsMargins(0, 0, 0, 0);
	leftLayout->addLayout(leftTopLayout);
	leftLayout->addWidget(addInteract, 0, Qt::AlignHCenter);
	leftLayout->addWidget(openAVConnect, 0, Qt::AlignHCenter);
	leftLayout->addWidget(callButton, 0, Qt::AlignHCenter);
	// The stretch takes the free height, keeping the buttons at the top and the volume and output
	// controls at the bottom.
	leftLayout->addStretch();
	volumeLayout = new QVBoxLayout();
	volumeLayout->setSpacing(10);
	volumeLayout->setContentsMargins(0, 10, 0, 10);
	leftLayout->addLayout(volumeLayout);
	// The output control (start and stop, its clock and statistics) goes last, below the
	// audio controls.
	outputControl = new OutputControlWidget(leftFrame);
	leftLayout->addWidget(outputControl);
	grid->addWidget(leftFrame, 2, 0);
	FitLeftColumn();
}

void MainWindowFrame::FitLeftColumn()
{
	// One width whatever the centre shows and whatever the live button and the network
	// line say: the widest of what they can say, so the centre never moves with them and
	// they are never cut.
	leftFrame->ensurePolished();
	// The largest of three widths wins. If the layout asks for 96 and the output control for 120,
	// both above the minimum, the column is 120 wide. The frame is polished first because the
	// style sheet's fonts and margins change the hints.
	int width = std::max(minimumLeftWidth, leftLayout->sizeHint().width());
	if (outputControl)
		width = std::max(width, outputControl->NeededWidth());
	// Fixed means minimum and maximum at once, so the grid cannot stretch or squeeze the column.
	leftFrame->setFixedWidth(width);
}

void MainWindowFrame::BuildCenterPage(QGridLayout *grid)
{
	mainWidget = new QStackedWidget(grid->parentWidget());
	mainWidget->setObjectName("mainWidget");
	mainWidget->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
	// No minimum of its own, so the centre gives way when the window shrinks.
	mainWidget->setMinimumSize(0, 0);

	centerPage = new QWidget(mainWidget);
	centerPage->setObjectName("centerPage");
	centerPage->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
	centerPage->setMinimumSize(0, 0);
	centerLayout = new QVBoxLayout(centerPage);
	centerLayout->setSpacing(0);
	centerLayout->setContentsMargins(0, 0, 0, 0);
	centerInnerLayout = new QVBoxLayout();
	centerInnerLayout->setContentsMargins(0, 0, 0, 0);
	centerLayout->addLayout(centerInnerLayout);
	mainWidget->insertWidget(0, centerPage);
	grid->addWidget(mainWidget, 2, 1);
}

void MainWindowFrame::BuildRightPanel(QWidget *window, QGridLayout *grid)
{
	const LoginData &login = RoomClient::Login();
	rightFrame = new QFrame(grid->parentWidget());
	rightFrame->setObjectName("rightFrame");
	rightFrame->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Expanding);
	rightFrame->setMinimumWidth(240);
	// The width is capped at 300; the height is Qt's largest widget size, so it has no limit.
	// Place later raises the minimum width to 300 too, which fixes the panel at that width.
	rightFrame->setMaximumSize(300, 16777215);
	rightLayout = new QVBoxLayout(rightFrame);
	rightLayout->setContentsMargins(0, 0, 0, 0);
	rightLayout->setSpacing(0);

	UsersTabWidget *tabs = new UsersTabWidget(rightFrame);
	usersTab = tabs;
	tabs->setObjectName("usersTab");
	rightLayout->addWidget(tabs);

	chatWebView = new WebViewWidget(rightFrame);
	chatWebView->setObjectName("chatWebView");
	// Without a room client there is no page address, and the chat view stays unloaded.
	if (RoomClient *room = RoomClient::Instance())
		chatWebView->LoadUrl(room->GetPptClientUrl());
	sourceControl = new SourceControlWidget(rightFrame);
	sourceControl->setObjectName("sourceControl");
	usersList = new UsersListWidget(window);
	usersList->setObjectName("usersList");
	usersList->SetTabWidget(tabs);

	tabs->AddTab(UsersTabWidget::ChatTab, chatWebView);
	tabs->AddTab(UsersTabWidget::SourcesTab, sourceControl);
	tabs->AddTab(UsersTabWidget::MembersTab, usersList);
	// These two tabs get no page here; the login decides below whether their buttons show at all.
	tabs->AddTab(UsersTabWidget::QuestionTab, nullptr);
	tabs->AddTab(UsersTabWidget::AskTab, nullptr);
	tabs->SelectTab(UsersTabWidget::ChatTab);
	tabs->SetTabVisible(UsersTabWidget::QuestionTab, login.qaMenuEnabled);
	tabs->SetTabVisible(UsersTabWidget::AskTab, login.consultingMenuEnabled);
	// When the chat page has loaded, the tab current at that moment is selected again, so a user
	// who has moved on from the chat is not pulled back to it.
	connect(chatWebView, &WebViewWidget::LoadCompleteSignal, tabs,
		[tabs]() { tabs->SelectTab(tabs->CurrentTab()); });
	grid->addWidget(rightFrame, 2, 2);
}

QSize MainWindowFrame::Place(QWidget *window)
{
	QScreen *screen = QGuiApplication::primaryScreen();
	// Without a primary screen a size of 1920 by 1080 is assumed, so the geometry can still be
	// worked out.
	const QSize screenSize = screen ? screen->size() : QSize(1920, 1080);
	const MainWindowGeometry geometry = ComputeMainWindowGeometry(screenSize);
	leftFrame->parentWidget()->setMinimumSize(geometry.centralMinimum);
	leftFrame->setMinimumWidth(80);
	rightFrame->setMinimumWidth(300);
	window->setGeometry(geometry.frame);
	return screenSize;
}

void MainWindowFrame::UpdateForMode(int mode)
{
	titleBar->UpdateForMode(mode);
	SharedUserPtr local = RoomClient::LocalUser();
	const int role = local ? local->GetUserRole() : RoleUnknown;
	// The stage connection is for the master in RTC mode. A guest in RTC mode sees the interact
	// button alone of the two, and while recording neither shows.
	openAVConnect->setVisible(role == RoleMaster && mode == OutputModeRTC);
	addInteract->setVisible((role == RoleMaster || role == RoleGuest) &&
				mode != OutputModeRecord);

	// The desktop's sound is the RTC engine's playback in RTC mode, else a source of ours.
	ClearAudioControls();
	QWidget *column = leftFrame;
	LiveCoreEngine *engine = LiveCoreEngine::GetEngine();
	if (mode == OutputModeRTC) {
		// The engine's own desktop capture is switched off in RTC mode and on again in every other
		// mode; the matching volume control goes in at the top of the group.
		engine->EnableDesktopRecord(false);
		volumeLayout->insertWidget(0, new PlaybackVolumeControl(column), 0,
					   Qt::AlignHCenter);
	} else {
		engine->EnableDesktopRecord(true);
		volumeLayout->insertWidget(0, new OutputVolumeControl(column), 0, Qt::AlignHCenter);
	}
	usersList->UpdateMuteAllVisible(mode);
	// Index 1 puts the microphone below the desktop sound just inserted at 0.
	volumeLayout->insertWidget(1, new InputVolumeControl(column), 0, Qt::AlignHCenter);
	FitLeftColumn();
}

void MainWindowFrame::ClearAudioControls()
{
	// Takes out the old controls but leaves the layout, so UpdateForMode can run again and again
	// without stacking up a pair per call.
	RemoveLayoutWidgets(volumeLayout);
}

OutputControlWidget *MainWindowFrame::OutputControl() const
{
	return outputControl;
}

void MainWindowFrame::DeleteOutputControl()
{
	// The pointer clears itself when the object goes, which is what lets the room handlers and
	// FitLeftColumn test it and carry on without the control.
	delete outputControl.data();
}

void MainWindowFrame::FloatUsersTab()
{
	// Remembered before the chat may be selected below; afterwards the host's own choice would be
	// lost.
	tabBeforeFloating = usersTab->CurrentTab();
	// In this scene the sources tab is hidden during the share. The chat is selected with it, so
	// the current tab is not one whose button is gone.
	if (RoomClient::LiveScene() == LiveSceneAlone) {
		usersTab->SetTabVisible(UsersTabWidget::SourcesTab, false);
		usersTab->SelectTab(UsersTabWidget::ChatTab);
	}
	rightLayout->removeWidget(usersTab);
	usersTab->SetFloating(true);
	// Without a parent the widget is a top-level window. It leaves the layout first, and
	// ToggleFloatingUsersTab shows it when asked.
	usersTab->setParent(nullptr);
	SetAlwaysOnTop(usersTab, true);
	usersTab->hide();
}

void MainWindowFrame::DockUsersTab(bool showSourcesTab)
{
	// Comes before the remembered tab is restored: a sources tab still hidden would fail the test
	// further down and not be selected.
	if (showSourcesTab && RoomClient::LiveScene() == LiveSceneAlone)
		usersTab->SetTabVisible(UsersTabWidget::SourcesTab, true);
	// The parent tells docked from floating, so a second call while docked moves nothing and just
	// shows the tab.
	if (usersTab->parentWidget() != rightFrame) {
		SetAlwaysOnTop(usersTab, false);
		usersTab->SetFloating(false);
		usersTab->setParent(rightFrame);
		// Goes in at index 1, or at 0 when the layout is empty.
		rightLayout->insertWidget(qMin(1, rightLayout->count()), usersTab);
		// The panel the host had open before the share comes back with it.
		QPushButton *before =
		    tabBeforeFloating >= 0 ? usersTab->TabButton(tabBeforeFloating) : nullptr;
		// isHidden() asks whether the button itself was hidden. isVisible() would also be false
		// while the main window is not yet on screen, and SetCurrentScene docks the tab before it
		// shows the window.
		if (before && !before->isHidden())
			usersTab->SelectTab(tabBeforeFloating);
		// -1 stands for no tab remembered, so an old choice is not used after the next docking.
		tabBeforeFloating = -1;
	}
	usersTab->show();
}

void MainWindowFrame::ToggleFloatingUsersTab(QScreen *screen)
{
	// A docked tab is part of the window and is not to be hidden from here.
	if (usersTab->parentWidget() == rightFrame)
		return;
	if (!usersTab->isHidden()) {
		usersTab->hide();
		return;
	}
	const QRect area = screen ? screen->geometry() : QRect();
	// Near the top right of the screen, clear of its edge by 300. On a screen from 0 to 1919 a tab
	// 300 wide goes to x 1319, y 50. The place is set at each showing, so a tab the user moved
	// starts here again.
	usersTab->move(area.right() - usersTab->width() - 300, area.top() + 50);
	usersTab->show();
}

void MainWindowFrame::OnRoomStart(bool, qlonglong startTime)
{
	if (outputControl)
		outputControl->OnLiveStart(startTime);
	titleBar->OnLiveBegin();
	// The call button is enabled just for a teacher who joins the stage by hand.
	if (RoomClient *room = RoomClient::Instance(); room && room->IsManualMicTeacher())
		callButton->setEnabled(true);
}

void MainWindowFrame::OnRoomStop(int)
{
	if (outputControl)
		outputControl->OnLiveStop();
	titleBar->OnLiveStop();
	// Back to the first label as well as disabled, since a stop can come while the button still
	// says cancel or leave.
	if (RoomClient *room = RoomClient::Instance(); room && room->IsManualMicTeacher()) {
		SetCallButton("RequestConnect", ":res/images/connect/call_request_normal.svg",
			      ":res/images/connect/call_request_active.svg");
		callButton->setEnabled(false);
	}
}

void MainWindowFrame::ShowLinks()
{
	// The title bar and the statistics mark an outage during a live alone. A room lost before the
	// live still gets the banner below.
	const bool interrupted = links->Live() && links->Down();
	titleBar->SetLinkDown(interrupted);
	if (outputControl)
		outputControl->Statis()->SetLinkDown(interrupted);
	if (!links->Down()) {
		// A live that ended while a link was down ends its banner too; a link that came
		// back says so (ShowLinksBack).
		if (outageBanner->property("state").toString() == "down")
			outageBanner->hide();
		return;
	}
	const char *key = OutageKey(*links);
	// A "back" message may still be counting down; its timer would hide the banner of this new
	// outage.
	bannerTimer->stop();
	// Over the whole outage: the live's own link may come back before the room does.
	const bool sameOutage = !outageBanner->isHidden() &&
				outageBanner->property("state").toString() == "down";
	// Keeps the links lost at some time in this outage. If RTC and room fail and RTC returns
	// first, the banner then names the room, but rtcWasDown stays true and the final message is
	// the one for the live. A banner that is hidden or says "back" starts the record afresh.
	rtcWasDown = links->RtcDown() || (sameOutage && rtcWasDown);
	cdnWasDown = links->CdnDown() || (sameOutage && cdnWasDown);
	outageBanner->setText(QTStr(key));
	outageBanner->setProperty("state", "down");
	RepolishWidget(outageBanner);
	outageBanner->show();
}

void MainWindowFrame::ShowLinksBack()
{
	// The real-time link takes precedence over the CDN, as in OutageKey; with neither lost it was
	// the room alone.
	outageBanner->setText(QTStr(rtcWasDown   ? "OutageOverLive"
				    : cdnWasDown ? "OutageOverCdn"
						 : "OutageOver"));
	outageBanner->setProperty("state", "back");
	RepolishWidget(outageBanner);
	outageBanner->show();
	// The message stays for five seconds; starting a running timer begins the count again.
	bannerTimer->start(5000);
}

void MainWindowFrame::OnOpenRoomConnect(bool open)
{
	// Opening brings the members to the front, where the host can follow who joins. Closing leaves
	// the selected tab as it is.
	if (open) {
		usersTab->SelectTab(UsersTabWidget::MembersTab);
		openAVConnect->SetIcons(":res/images/connect/icon_avconnect_active.svg",
					":res/images/connect/icon_avconnect_active.svg");
		openAVConnect->setText(QTStr("OnAVConnect"));
	} else {
		openAVConnect->SetIcons(":res/images/connect/icon_avconnect_normal.svg",
					":res/images/connect/icon_avconnect_active.svg");
		openAVConnect->setText(QTStr("AVConnect"));
	}
	openAVConnect->setProperty("status", open ? "open" : "close");
	// The style sheet sees the new "status" value after a repolish and not before.
	RepolishWidget(openAVConnect);
}

void MainWindowFrame::OnConnectStatusChanged(const SharedUserPtr &user, int)
{
	RoomClient *room = RoomClient::Instance();
	SharedUserPtr local = RoomClient::LocalUser();
	if (!room || !room->IsManualMicTeacher() || !user || user != local)
		return;
	// The label follows the record's status, whatever the event says.
	const int status = local->UserConnectStatus();
	// Waiting counts as a request to cancel when the guest is the one waiting. Waiting for another
	// reason falls through to the request label, as does every status but on stage.
	if (status == ConnectWaiting && local->GuestWait())
		SetCallButton("CancelConnect", ":res/images/connect/call_cancel_normal.svg",
			      ":res/images/connect/call_cancel_active.svg");
	else if (status == ConnectOnStage)
		SetCallButton("LeaveConnect", ":res/images/connect/call_hangup_normal.svg",
			      ":res/images/connect/call_hangup_active.svg");
	else
		SetCallButton("RequestConnect", ":res/images/connect/call_request_normal.svg",
			      ":res/images/connect/call_request_active.svg");
}

void MainWindowFrame::SetCallButton(const char *textKey, const char *normalIcon,
				    const char *hoverIcon)
{
	callButton->setText(QTStr(textKey));
	callButton->SetIcons(normalIcon, hoverIcon);
}
