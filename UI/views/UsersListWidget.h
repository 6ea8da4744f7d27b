#pragma once

#include <QPointer>
#include <QWidget>

class QLineEdit;
class QPushButton;
class QTimer;
class QToolButton;
class UsersListView;
class UsersTabWidget;

// The participant panel: a search box with search and cancel buttons, the host's switch
// that mutes the whole room's audio, and the participant list. Every 2 seconds it passes
// the room's online user count to the users tab panel, and never fewer than the list's
// rows.
class UsersListWidget : public QWidget
{
	Q_OBJECT

public:
	explicit UsersListWidget(QWidget *parent = nullptr);
	~UsersListWidget() override;

	UsersListView *List() const { return usersList; }
	// The users tab panel that shows the count (UsersCount reaches its OnUsersCount).
	void SetTabWidget(UsersTabWidget *tabs);
	// The switch is the host's, in RTC output mode only.
	void UpdateMuteAllVisible(int outputMode);

signals:
	// The room's online user count (at least the list's rows), every 2 seconds while the
	// room client is there.
	void UsersCount(int totalCount);

public slots:
	void on_searchButton_clicked();
	void on_cancelSearch_clicked();
	void on_muteAllAudio_clicked();
	void OnSearchUser();
	void OnAVConnectMode(int mode);

private:
	void OnSearchReturnPressed();
	void PollUsersCount();

	QLineEdit *searchEdit = nullptr;
	QPushButton *searchButton = nullptr;
	QPushButton *cancelSearch = nullptr;
	QToolButton *muteAllAudio = nullptr;
	UsersListView *usersList = nullptr;
	QPointer<UsersTabWidget> tabWidget;
	bool allMuted = false;
	QPointer<QTimer> pollTimer;
};
