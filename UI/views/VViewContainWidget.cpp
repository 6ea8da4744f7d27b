/*
 * Stacks video views in a one-column grid and shows them a page at a time, as many as fit the
 * height. Added and removed users change the list of views and are announced with
 * NotifyViewChange; the layout itself is done in OnUpdateVerTable, run at construction, on
 * clearing and by layoutTimer.
 */
#include "VViewContainWidget.h"

#include "VideoViewBase.h"
#include "WidgetHelpers.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <QTimer>

#include <obs.h>

#include <algorithm>

VViewContainWidget::VViewContainWidget(QBoxLayout *hostLayout, VideoViewBase *mainView,
				       QWidget *parentWindow)
    : ViewContainWidget(parentWindow)
{
	std::vector<SharedUserPtr> users;
	std::string mainViewUid;
	Setup(VerticalStrip, hostLayout, mainView, users, mainViewUid);
	setLayout(grid);
	grid->setAlignment(Qt::AlignTop);
	if (hostLayout)
		ClearLayoutWidgets(hostLayout);
	if (mainView)
		views.push_back(mainView);
	for (const SharedUserPtr &user : users)
		views.push_back(MakeTile(user));
	OnUpdateVerTable();
	connect(layoutTimer, &QTimer::timeout, this, &VViewContainWidget::OnUpdateVerTable);
	SubscribeKind({"OnAddRtcUser", "OnRemoveRtcUser"});
}

VViewContainWidget::~VViewContainWidget()
{
	ReturnMainView();
	ClearViews();
}

QWidget *VViewContainWidget::MakeStrip(QBoxLayout *hostLayout, QWidget *mainView, QWidget *parent)
{
	auto *view = qobject_cast<VideoViewBase *>(mainView);
	// A null main view is fine and gives a strip without one; a widget of another kind gives null,
	// which the caller must expect.
	if (mainView && !view) {
		blog(LOG_WARNING, "[views]: the main view is not a video view; no strip of tiles");
		return nullptr;
	}
	return new VViewContainWidget(hostLayout, view, parent);
}

void VViewContainWidget::OnAddRtcUser(const SharedUserPtr &liveUser)
{
	if (AppendTile(liveUser))
		NotifyViewChange();
}

void VViewContainWidget::OnRemoveRtcUser(const SharedUserPtr &liveUser)
{
	if (EraseView(liveUser))
		NotifyViewChange();
}

void VViewContainWidget::OnClearRtcUsers()
{
	ClearViews();
	OnUpdateVerTable();
	NotifyViewChange();
}

void VViewContainWidget::OnUpdateVerTable()
{
	const int n = int(views.size());
	if (n == 0)
		return;
	rows = height() / tileHeight;
	if (rows < 1)
		return;
	// Holds the index of the last page, not a number of columns. At height 600 rows is 600 / 128 =
	// 4; with 10 views this is 9 / 4 = 2, so pages run from 0 to 2 and a page of 3 is pulled back
	// to 2.
	columns = (n - 1) / rows;
	// After users left the page may lie beyond the last one, which would show no tile.
	page = std::min(page, columns);
	ClearLayoutWidgets(grid);
	for (int i = 0; i < n; ++i) {
		VideoViewBase *view = views[size_t(i)];
		if (!view)
			continue;
		view->setFixedSize(GetTileWidth(), tileHeight);
		grid->addWidget(view, i, 0, 1, 1);
	}
	ShowPageViews(0, rows);
	// Reached only after a full layout; with no views or a height under 128 the timer is left as
	// it is.
	layoutTimer->stop();
}
