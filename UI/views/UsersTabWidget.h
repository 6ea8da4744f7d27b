#pragma once

#include <QByteArray>
#include <QPointer>
#include <QWidget>

#include "EngineMetaTypes.h"

#include <enginekit/LiveEngineUser.h>

class QButtonGroup;
class QFrame;
class QLabel;
class QPushButton;
class QStackedWidget;
class WebViewWidget;
class WindowHelper;

// The main window's side panel: pages above a strip of tab buttons. Tabs: 0 chat, 1
// sources, 2 participants, 3 questions and answers, 4 asking. The chat, questions and
// asking tabs share the room's chat page, which is told the panel to show; its title has
// font zoom buttons. A tab button lights up when something happens on a tab not shown.
// The panel can float as a window of its own.
class UsersTabWidget : public QWidget
{
	Q_OBJECT

public:
	enum Tab { ChatTab, SourcesTab, MembersTab, QuestionTab, AskTab, TabCount };

	explicit UsersTabWidget(QWidget *parent = nullptr);
	~UsersTabWidget() override;

	// Adds the tab's button and page once: tab 0 takes the chat web view, tab 1 any
	// widget, tab 2 the participant panel (a UsersListWidget); tabs 3 and 4 have none.
	void AddTab(int id, QWidget *page);
	void SelectTab(int id);
	void SetTabVisible(int id, bool visible);
	void SetFloating(bool on);

	QPushButton *TabButton(int id) const;
	int CurrentTab() const { return currentTab; }
	const QByteArray &FontSize() const { return fontSize; }

public slots:
	void OnSelectTab(int id);
	void OnFontZoomIn();
	void OnFontZoomOut();
	void OnUsersCount(int totalCount);
	void OnUserActive(const SharedUserPtr &user, const QString &event);

private:
	QWidget *BuildChatPage(WebViewWidget *view);
	QWidget *BuildUsersPage(QWidget *panel);
	QPushButton *MakeTitleButton(QWidget *parent, const char *name, const char *toolTip);
	// Sends {"EVENT": event, key: value} to the chat page.
	void SendChatMessage(const char *event, const char *key, const char *value);
	void SetFontSize(const char *size, bool zoomInShown);
	void OnChatPageLoaded();
	void UpdateChatTitle();

	QStackedWidget *stackedWidget = nullptr;
	QFrame *controlFrame = nullptr;
	QButtonGroup *tabGroup = nullptr;
	QPointer<WebViewWidget> chatView;
	QLabel *webLabel = nullptr;
	QPushButton *fontZoomInBtn = nullptr;
	QPushButton *fontZoomOutBtn = nullptr;
	QPushButton *closeChatBtn = nullptr;
	QLabel *usersLabel = nullptr;
	QPushButton *closeUsersBtn = nullptr;
	int currentTab = 0;
	QByteArray fontSize = "sm";
	bool fontChosen = false;
	int usersTotal = 0;
	WindowHelper *windowHelper = nullptr;
};
