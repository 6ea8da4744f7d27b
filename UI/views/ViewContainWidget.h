#pragma once

#include <QBoxLayout>
#include <QPointer>
#include <QSizePolicy>
#include <QString>
#include <QWidget>

#include <enginekit/LiveEngineUser.h>

#include <deque>
#include <initializer_list>
#include <string>
#include <vector>

class QGridLayout;
class QTimer;
class VideoViewBase;

// A tile container: the video of the room's RTC users next to the window's main view. It
// keeps an ordered list of video views (a tile per remote user, which it owns, and the
// window's main view, which it never deletes), follows the room through the hub's events
// (users come and go; mutes, levels, access and nicknames go to the user's tile), shows a
// tile's controls while the pointer is over it, and tells the window when its tiles
// changed by invoking the window's "OnVideoViewChange".
//
// Three kinds place the list: the horizontal strip (kind 0, HViewContainWidget), the
// vertical strip (1, VViewContainWidget) and the grid (2, FViewContainWidget). Layout runs
// once, 1000 ms after the last addition, removal or resize. GUI thread.
class ViewContainWidget : public QWidget
{
	Q_OBJECT

public:
	enum Kind { HorizontalStrip = 0, VerticalStrip = 1, Grid = 2 };
	using ViewList = std::deque<QPointer<VideoViewBase>>;

	~ViewContainWidget() override;

	// What the window reads to size the container and its main area.
	int GetKind() const { return kind; }
	int GetViewCount() const { return int(views.size()); }
	double GetAspectRatio() const { return aspectRatio; }
	const ViewList &GetViews() const { return views; }
	int GetColumns() const { return columns; }
	int GetRows() const { return rows; }
	int GetPage() const { return page; }
	QTimer *GetLayoutTimer() const { return layoutTimer; }
	QBoxLayout *GetHostLayout() const { return hostLayout; }

	// Exchanges the main area (the first widget of the host layout) with the first widget
	// of the other layout, which then becomes the host layout. Nothing when either layout
	// holds no widget. Two widgets staged on one ancestor (StageWidgetItem) keep their
	// parent; others move into the other layout's widget.
	void SwapMainView(QBoxLayout *other);
	// Shows the next page of a vertical strip, after the last one the first.
	void NextPage();

public slots:
	void OnRemoteMuteVideo(const SharedUserPtr &liveUser, bool muted);
	void OnRemoteMuteAudio(const SharedUserPtr &liveUser, bool muted);
	void OnRemoteAudioVolume(const SharedUserPtr &liveUser, unsigned int volume);
	void OnRemoteMasterAccess(const SharedUserPtr &liveUser, int level);
	void OnRemoteDrawAccess(const SharedUserPtr &liveUser, int level);
	void OnNicknameChanged(const SharedUserPtr &liveUser, const QString &nickName);
	// Each kind lets all its RTC tiles go.
	virtual void OnClearRtcUsers() = 0;
	void OnShowControlWidget();

protected:
	explicit ViewContainWidget(QWidget *parentWindow);

	// The kinds' common start: kind, window, host layout and main view; the room's RTC
	// users and main-view uid are returned.
	void Setup(int kind, QBoxLayout *hostLayout, VideoViewBase *mainView,
		   std::vector<SharedUserPtr> &users, std::string &mainViewUid);
	void SubscribeKind(std::initializer_list<const char *> names);

	// The index of the user's view; the list's size when it has none.
	size_t FindView(const SharedUserPtr &user) const;
	VideoViewBase *MakeTile(const SharedUserPtr &user);
	// A new tile at the end of the list for a user without a view, and the layout timer
	// restarted; false (and nothing done) when the user has one.
	bool AppendTile(const SharedUserPtr &user);
	// Deletes the user's view, erases it and restarts the layout timer; false (and nothing
	// done) when the user has none.
	bool EraseView(const SharedUserPtr &user);
	// Deletes a view the container made; never the main view.
	void DeleteView(VideoViewBase *view);
	// The grid is emptied, the tiles deleted, and the list holds only the main view.
	void ClearViews();
	// The main view goes back into the window's host layout, shown.
	void ReturnMainView();
	// Puts the view into the host layout as the main area, shown, with the sizes the main
	// view had when the container took it: a tile there fills the area, and the main view
	// sheds the fixed tile size the strip or the grid gave it.
	void PlaceInMainArea(VideoViewBase *view);
	// Shows the views from index `base` on by the current page: perPage views from
	// page * perPage + base; the others are hidden.
	void ShowPageViews(int base, int perPage);
	void HideViews(int from);
	void NotifyViewChange();

	// Kinds F and V: page 0, tiles hidden until the layout 1000 ms later.
	void resizeEvent(QResizeEvent *event) override;

	double aspectRatio = 16.0 / 9.0;
	int columns = 0;
	int rows = 0;
	int page = 0;
	QGridLayout *grid;
	int kind = Grid;
	ViewList views;
	QPointer<QWidget> parentWindow;
	QPointer<QBoxLayout> hostLayout;
	QPointer<VideoViewBase> mainView;
	// The main view's own sizes, restored whenever a view takes the main area.
	QSize mainMinimum = QSize(0, 0);
	QSize mainMaximum = QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
	QSizePolicy mainPolicy = QSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
	QTimer *layoutTimer;
	QTimer *controlTimer;
};
