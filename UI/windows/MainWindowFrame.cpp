#include "MainWindowFrame.h"
#include "BasicMainWindow.h"
#include "OBSApp.h"
#include "OutputControlWidget.h"
#include "RoomClient.h"
#include "SourceControlWidget.h"
#include "TitleBar.h"
#include "ToolButton.h"
#include "UsersListWidget.h"
#include "UsersTabWidget.h"
#include "WebViewWidget.h"

#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QScreen>
#include <QStackedWidget>
#include <QVBoxLayout>

void MainWindowFrame::Build(BasicMainWindow &window)
{
	BuildTitleBar(window);
	BuildLeftColumn(window);
	BuildCenterPage(window);
	BuildRightPanel(window);
}

void MainWindowFrame::BuildTitleBar(BasicMainWindow &w)
{
	const LoginData &login = RoomClient::Instance()->GetLoginData();
	w.titleBar = new TitleBar(w.centralwidget);
	w.titleBar->setObjectName("titleBar");
	w.titleBar->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
	w.titleBar->setMinimumHeight(44);
	w.titleBar->InitConnections(&w, QString::fromStdString(login.nickname),
				    QString::fromStdString(login.account));
	TitleBar *bar = w.titleBar;
	QObject::connect(bar, &TitleBar::SelectModeClicked, &w, &BasicMainWindow::OnSelectMode);
	QObject::connect(bar, &TitleBar::DeviceSettingsClicked, &w,
			 &BasicMainWindow::OnDeviceSettings);
	QObject::connect(bar, &TitleBar::HelperClicked, &w, &BasicMainWindow::OnOpenHelper);
	QObject::connect(bar, &TitleBar::SystemSettingsClicked, &w,
			 &BasicMainWindow::OnSystemSettings);
	QObject::connect(bar, &TitleBar::ShareWatchClicked, &w, &BasicMainWindow::OnShareWatch);
	QObject::connect(bar, &TitleBar::AlwaysOnTopClicked, &w, &BasicMainWindow::OnAlwaysOnTop);
	QObject::connect(bar, &TitleBar::MaximizeToggled, &w, &BasicMainWindow::OnShowMaxRestore);
	w.gridLayout->addWidget(w.titleBar, 0, 0, 1, 3);
	// The share tip (with its QR code) is made here when sharing is enabled, once it
	// exists; until then the title bar's share button has nothing to show.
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

void MainWindowFrame::BuildLeftColumn(BasicMainWindow &w)
{
	w.leftFrame = new QFrame(w.centralwidget);
	w.leftFrame->setObjectName("leftFrame");
	w.leftFrame->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Expanding);
	w.leftFrame->setMinimumWidth(80);

	w.addInteract =
	    MakeToolButton(w.leftFrame, "WebInteract", ":res/images/web/icon_interact_normal.svg",
			   ":res/images/web/icon_interact_active.svg");
	w.addInteract->setObjectName("addInteract");
	SharedUserPtr local = RoomClient::Instance()->GetLocalUser();
	const int role = local ? local->GetUserRole() : RoleUnknown;
	w.addInteract->setVisible(role == RoleMaster || role == RoleGuest);
	QObject::connect(w.addInteract, &QToolButton::clicked, &w,
			 &BasicMainWindow::OnAddInteractClicked);

	w.openAVConnect = MakeToolButton(w.leftFrame, "AVConnect",
					 ":res/images/connect/icon_avconnect_normal.svg",
					 ":res/images/connect/icon_avconnect_active.svg");
	w.openAVConnect->setObjectName("openAVConnect");
	QObject::connect(w.openAVConnect, &QToolButton::clicked, &w,
			 &BasicMainWindow::OnAddAVConnectClicked);

	w.callButton = MakeToolButton(w.leftFrame, "RequestConnect",
				      ":res/images/connect/call_request_normal.svg",
				      ":res/images/connect/call_request_active.svg");
	w.callButton->setObjectName("callButton");
	w.callButton->SetDisabledIcon(":res/images/connect/call_disabled.svg");
	w.callButton->setEnabled(false);
	w.callButton->hide();
	QObject::connect(w.callButton, &QToolButton::clicked, &w,
			 &BasicMainWindow::OnAddCallClicked);

	w.leftLayout = new QVBoxLayout(w.leftFrame);
	w.leftLayout->setContentsMargins(0, 0, 0, 0);
	w.leftTopLayout = new QVBoxLayout();
	w.leftTopLayout->setContentsMargins(0, 0, 0, 0);
	w.leftLayout->addLayout(w.leftTopLayout);
	w.leftLayout->addWidget(w.addInteract, 0, Qt::AlignHCenter);
	w.leftLayout->addWidget(w.openAVConnect, 0, Qt::AlignHCenter);
	w.leftLayout->addWidget(w.callButton, 0, Qt::AlignHCenter);
	w.leftLayout->addStretch();
	w.volumeLayout = new QVBoxLayout();
	w.volumeLayout->setSpacing(10);
	w.volumeLayout->setContentsMargins(0, 10, 0, 10);
	w.leftLayout->addLayout(w.volumeLayout);
	// The output control (start and stop, its clock and statistics) goes last, below the
	// audio controls.
	w.outputControl = new OutputControlWidget(w.leftFrame);
	w.leftLayout->addWidget(w.outputControl);
	w.gridLayout->addWidget(w.leftFrame, 1, 0);
}

void MainWindowFrame::BuildCenterPage(BasicMainWindow &w)
{
	w.mainWidget = new QStackedWidget(w.centralwidget);
	w.mainWidget->setObjectName("mainWidget");
	w.mainWidget->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
	w.mainWidget->setMinimumSize(0, 0);

	w.centerPage = new QWidget(w.mainWidget);
	w.centerPage->setObjectName("centerPage");
	w.centerPage->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
	w.centerPage->setMinimumSize(0, 0);
	w.centerLayout = new QVBoxLayout(w.centerPage);
	w.centerLayout->setSpacing(0);
	w.centerLayout->setContentsMargins(0, 0, 0, 0);
	w.centerInnerLayout = new QVBoxLayout();
	w.centerInnerLayout->setContentsMargins(0, 0, 0, 0);
	w.centerLayout->addLayout(w.centerInnerLayout);
	w.mainWidget->insertWidget(0, w.centerPage);
	w.gridLayout->addWidget(w.mainWidget, 1, 1);
}

void MainWindowFrame::BuildRightPanel(BasicMainWindow &w)
{
	const LoginData &login = RoomClient::Instance()->GetLoginData();
	w.rightFrame = new QFrame(w.centralwidget);
	w.rightFrame->setObjectName("rightFrame");
	w.rightFrame->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Expanding);
	w.rightFrame->setMinimumWidth(240);
	w.rightFrame->setMaximumSize(300, 16777215);
	w.rightLayout = new QVBoxLayout(w.rightFrame);
	w.rightLayout->setContentsMargins(0, 0, 0, 0);
	w.rightLayout->setSpacing(0);

	UsersTabWidget *tabs = new UsersTabWidget(w.rightFrame);
	w.usersTab = tabs;
	tabs->setObjectName("usersTab");
	w.rightLayout->addWidget(tabs);

	w.chatWebView = new WebViewWidget(w.rightFrame);
	w.chatWebView->setObjectName("chatWebView");
	w.chatWebView->LoadUrl(RoomClient::Instance()->GetPptClientUrl());
	w.sourceControl = new SourceControlWidget(w.rightFrame);
	w.sourceControl->setObjectName("sourceControl");
	w.usersList = new UsersListWidget(&w);
	w.usersList->setObjectName("usersList");
	w.usersList->SetTabWidget(tabs);

	tabs->AddTab(UsersTabWidget::ChatTab, w.chatWebView);
	tabs->AddTab(UsersTabWidget::SourcesTab, w.sourceControl);
	tabs->AddTab(UsersTabWidget::MembersTab, w.usersList);
	tabs->AddTab(UsersTabWidget::QuestionTab, nullptr);
	tabs->AddTab(UsersTabWidget::AskTab, nullptr);
	tabs->SelectTab(UsersTabWidget::ChatTab);
	tabs->SetTabVisible(UsersTabWidget::QuestionTab, login.qaMenuEnabled);
	tabs->SetTabVisible(UsersTabWidget::AskTab, login.consultingMenuEnabled);
	QObject::connect(w.chatWebView, &WebViewWidget::LoadCompleteSignal, tabs,
			 [tabs]() { tabs->SelectTab(tabs->CurrentTab()); });
	w.gridLayout->addWidget(w.rightFrame, 1, 2);
}

void MainWindowFrame::Place(BasicMainWindow &w)
{
	QScreen *screen = QGuiApplication::primaryScreen();
	const QSize screenSize = screen ? screen->size() : QSize(1920, 1080);
	w.screenWidth = screenSize.width();
	w.screenHeight = screenSize.height();
	const MainWindowGeometry geometry = ComputeMainWindowGeometry(screenSize);
	w.centralwidget->setMinimumSize(geometry.centralMinimum);
	w.leftFrame->setMinimumWidth(80);
	w.rightFrame->setMinimumWidth(300);
	w.setGeometry(geometry.frame);
}
