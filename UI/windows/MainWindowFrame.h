#pragma once

#include "EngineMetaTypes.h"

#include <QObject>
#include <QPointer>
#include <QSize>

class LinkWatch;
class OutputControlWidget;
class QFrame;
class QLabel;
class QTimer;
class QGridLayout;
class QScreen;
class QStackedWidget;
class QVBoxLayout;
class ShareTipWidget;
class QWidget;
class SourceControlWidget;
class TitleBar;
class ToolButton;
class UsersListWidget;
class UsersTabWidget;
class WebViewWidget;

// The frame every main window shares, built into the window's grid and owned here: the
// title bar across the top, with a banner under it while a link the class depends on is
// down; the left tool column (the mode's buttons, the interaction,
// stage and call buttons, the audio controls, the output control); the centre page the
// mode window fills; the right panel with the users tab (chat page, scene and source
// panel, participants). It keeps its widgets in step with the room itself: the live state
// in the title bar and on the output control, the stage buttons. What the user asks of
// the window through the column's buttons it tells by signals. GUI thread.
class MainWindowFrame : public QObject
{
	Q_OBJECT

public:
	// Builds into the window's grid, with the window as every widget's ancestor.
	MainWindowFrame(QWidget *window, QGridLayout *grid);

	// A button of the left column: text under a 32-pixel icon, at least 80 x 72.
	static ToolButton *MakeToolButton(QWidget *parent, const char *textKey,
					  const char *normalIcon, const char *hoverIcon);
	// A mode window's own button, appended to the top of the left column.
	ToolButton *AddModeButton(const char *name, const char *textKey, const char *normalIcon,
				  const char *hoverIcon);

	// Sizes and centres the window on the primary screen; returns the screen's size.
	QSize Place(QWidget *window);

	// The controls of an output mode (0 CDN, 1 RTC, 2 Record): the title bar's live
	// label, the stage and interaction buttons, the audio controls and the participant
	// panel's mute-all switch.
	void UpdateForMode(int mode);

	// Screen sharing: the users tab floats on top of everything, hidden, until shown beside
	// the toolbar (the broadcasting helper's without its sources page); then it goes back
	// into the panel, with the sources page again when asked to.
	void FloatUsersTab();
	void DockUsersTab(bool showSourcesTab);
	// While floating: shows it near the top right of that screen, or hides it.
	void ToggleFloatingUsersTab(QScreen *screen);

	TitleBar *GetTitleBar() const { return titleBar; }
	// The share tip, when the channel shares its broadcast: shown under the title bar's
	// share button, its right edge at the button's. Null without sharing.
	ShareTipWidget *ShareTip() const;
	void ShowShareTip(QWidget *window);
	OutputControlWidget *OutputControl() const;
	QStackedWidget *MainWidget() const { return mainWidget; }
	QWidget *CenterPage() const { return centerPage; }
	QVBoxLayout *CenterLayout() const { return centerLayout; }
	QVBoxLayout *CenterInnerLayout() const { return centerInnerLayout; }
	SourceControlWidget *SourceControl() const { return sourceControl; }
	LinkWatch *Links() const { return links; }
	// Under the title bar: what is down while a link the class depends on is, and then
	// that it is back.
	QLabel *OutageBanner() const { return outageBanner; }
	UsersTabWidget *UsersTab() const { return usersTab; }
	UsersListWidget *UsersList() const { return usersList; }
	QVBoxLayout *RightLayout() const { return rightLayout; }
	ToolButton *CallButton() const { return callButton; }

	// Shutdown: the output control (its clock asks the room client) and the audio controls.
	void DeleteOutputControl();
	void ClearAudioControls();

signals:
	void InteractClicked();
	void AVConnectClicked();
	void CallClicked();

public slots:
	// Hub events: the live state on the title bar, the output control and the call button;
	// the stage's state on its button; the local guest's stage request on the call button.
	void OnRoomStart(bool success, qlonglong startTime);
	void OnRoomStop(int code);
	void OnOpenRoomConnect(bool open);
	void OnConnectStatusChanged(const SharedUserPtr &user, int status);

private:
	void BuildTitleBar(QWidget *window, QGridLayout *grid);
	void BuildLeftColumn(QGridLayout *grid);
	// The left column's one width for what it holds now (see the .cpp).
	void FitLeftColumn();
	void BuildCenterPage(QGridLayout *grid);
	void BuildRightPanel(QWidget *window, QGridLayout *grid);
	void SetCallButton(const char *textKey, const char *normalIcon, const char *hoverIcon);
	// The links' state on the banner, the title bar's live label and the network line.
	void ShowLinks();
	void ShowLinksBack();

	TitleBar *titleBar = nullptr;
	QPointer<ShareTipWidget> shareTip;
	QFrame *leftFrame = nullptr;
	ToolButton *addInteract = nullptr;
	ToolButton *openAVConnect = nullptr;
	ToolButton *callButton = nullptr;
	QVBoxLayout *leftLayout = nullptr;
	QVBoxLayout *leftTopLayout = nullptr;
	QVBoxLayout *volumeLayout = nullptr;
	QPointer<OutputControlWidget> outputControl;
	int modeButtons = 0;
	QWidget *centerPage = nullptr;
	QVBoxLayout *centerLayout = nullptr;
	QVBoxLayout *centerInnerLayout = nullptr;
	QStackedWidget *mainWidget = nullptr;
	QLabel *outageBanner = nullptr;
	QTimer *bannerTimer = nullptr;
	LinkWatch *links = nullptr;
	// The live's real-time link, or its push to the server, was down at some time during
	// the outage the banner shows.
	bool rtcWasDown = false;
	bool cdnWasDown = false;
	QFrame *rightFrame = nullptr;
	QVBoxLayout *rightLayout = nullptr;
	SourceControlWidget *sourceControl = nullptr;
	UsersListWidget *usersList = nullptr;
	UsersTabWidget *usersTab = nullptr;
	static constexpr int minimumLeftWidth = 80;
	// The tab that was open when the users tab left for the share; -1 while docked.
	int tabBeforeFloating = -1;
	WebViewWidget *chatWebView = nullptr;
};
