/*
 * Keeps one view in the window's main area and pages the others through a single-row strip. The
 * order of views carries the state: element 0 belongs to the main area, and elements from 1 on are
 * the strip's tiles in order. Joins, leaves and main-view events reorder that list, and
 * layoutTimer then runs OnUpdateHorTable where the row must be rebuilt. The page buttons change
 * page and call ShowPage, which shows other tiles without rebuilding the row.
 */
#include "HViewContainWidget.h"

#include "VideoViewBase.h"
#include "WidgetHelpers.h"

#include <QBoxLayout>
#include <QFrame>
#include <QGridLayout>
#include <QPushButton>
#include <QTimer>

#include <algorithm>

namespace
{

QWidget *FirstWidget(QLayout *layout)
{
	QLayoutItem *item = layout && layout->count() ? layout->itemAt(0) : nullptr;
	return item ? item->widget() : nullptr;
}

} // namespace

HViewContainWidget::HViewContainWidget(QBoxLayout *hostLayout, VideoViewBase *mainView,
				       QWidget *parentWindow)
    : ViewContainWidget(parentWindow)
{
	std::vector<SharedUserPtr> users;
	Setup(HorizontalStrip, hostLayout, mainView, users, mainViewUid);

	controlFrame = new QFrame(this);
	controlFrame->setObjectName("controlFrame");
	controlFrame->setFixedWidth(32);
	lastViewBtn = new QPushButton(controlFrame);
	lastViewBtn->setObjectName("lastViewBtn");
	lastViewBtn->setMinimumSize(26, 26);
	nextViewBtn = new QPushButton(controlFrame);
	nextViewBtn->setObjectName("nextViewBtn");
	nextViewBtn->setMinimumSize(26, 26);
	auto *frameLayout = new QVBoxLayout(controlFrame);
	frameLayout->addWidget(lastViewBtn);
	frameLayout->addStretch();
	frameLayout->addWidget(nextViewBtn);
	frameLayout->setContentsMargins(0, 6, 0, 6);
	connect(lastViewBtn, &QPushButton::clicked, this, &HViewContainWidget::OnPageLeftChanged);
	connect(nextViewBtn, &QPushButton::clicked, this, &HViewContainWidget::OnPageRightChanged);

	auto *ownLayout = new QHBoxLayout(this);
	ownLayout->addLayout(grid, 0);
	ownLayout->addWidget(controlFrame, 0, Qt::AlignRight);
	ownLayout->setSpacing(0);
	ownLayout->setContentsMargins(0, 0, 0, 0);
	grid->setAlignment(Qt::AlignHCenter);

	if (mainView)
		views.push_back(mainView);
	for (const SharedUserPtr &user : users) {
		views.push_back(MakeTile(user));
		// The user named by mainViewUid takes the front, and the window's main view moves to the
		// end of the list as a strip tile.
		if (!mainViewUid.empty() && user->GetRtcUid() == mainViewUid && mainView)
			std::swap(views.front(), views.back());
	}
	if (hostLayout && !views.empty() && views.front()) {
		ClearLayoutWidgets(hostLayout);
		PlaceInMainArea(views.front());
	}
	connect(layoutTimer, &QTimer::timeout, this, &HViewContainWidget::OnUpdateHorTable);
	SubscribeKind({"OnAddRtcUser", "OnRemoveRtcUser", "OnEngineMainView"});
}

HViewContainWidget::~HViewContainWidget()
{
	ClearStripViews();
}

void HViewContainWidget::ClearStripViews()
{
	// Someone else's tile may hold the main area. It is taken out and the main view returned
	// before ClearViews runs; a main view already in place is not touched.
	if (hostLayout && mainView && FirstWidget(hostLayout) != mainView) {
		ClearLayoutWidgets(hostLayout);
		ReturnMainView();
	}
	ClearViews();
}

void HViewContainWidget::OnAddRtcUser(const SharedUserPtr &liveUser)
{
	if (!liveUser || FindView(liveUser) < views.size())
		return;
	VideoViewBase *tile = MakeTile(liveUser);
	// A user who was named as main view before joining takes the main area on arrival. The view
	// that held it slides to element 1 and joins the strip at the next layout.
	const bool front = !mainViewUid.empty() && liveUser->GetRtcUid() == mainViewUid;
	if (front) {
		if (hostLayout) {
			ClearLayoutWidgets(hostLayout);
			PlaceInMainArea(tile);
		}
		views.push_front(tile);
	} else {
		views.push_back(tile);
	}
	layoutTimer->start();
	if (views.size() == 2 || front)
		NotifyViewChange();
}

size_t HViewContainWidget::HostView() const
{
	for (size_t i = 0; i < views.size(); ++i) {
		const VideoViewBase *view = views[i];
		if (view && view->GetUser() && view->GetUser()->GetUserRole() == RoleMaster)
			return i;
	}
	for (size_t i = 0; i < views.size(); ++i) {
		if (views[i] && views[i] == mainView)
			return i;
	}
	return 0;
}

void HViewContainWidget::OnRemoveRtcUser(const SharedUserPtr &liveUser)
{
	const size_t i = FindView(liveUser);
	if (i < views.size()) {
		if (i == 0 && hostLayout)
			hostLayout->removeWidget(views[0]);
		DeleteView(views[i]);
		views.erase(views.begin() + long(i));
		layoutTimer->start();
		// The main area goes back to the host, never to whichever guest is next.
		if (i == 0 && !views.empty()) {
			const size_t host = HostView();
			// The host's view trades places with the guest that moved up to the front: guest B,
			// guest C, host becomes host, guest C, guest B. If the host is already in front, the
			// swap changes nothing.
			std::swap(views[0], views[host]);
			if (views.front()) {
				grid->removeWidget(views.front());
				PlaceInMainArea(views.front());
			}
		}
	}
	if (views.size() == 1 || i == 0)
		NotifyViewChange();
}

void HViewContainWidget::OnClearRtcUsers()
{
	ClearStripViews();
	OnUpdateHorTable();
	NotifyViewChange();
}

void HViewContainWidget::OnEngineMainView(const QString &mainView)
{
	// Stored even if no view matches yet, so that OnAddRtcUser can put the user in front later.
	mainViewUid = mainView.toStdString();
	if (views.empty())
		return;
	size_t i = 0;
	for (; i < views.size(); ++i) {
		const VideoViewBase *view = views[i];
		if (!view || !view->GetUser())
			continue;
		// An empty uid names nobody and falls back to the master's tile.
		if (mainViewUid.empty() ? view->GetUser()->GetUserRole() == RoleMaster
					: view->GetUser()->GetRtcUid() == mainViewUid)
			break;
	}
	if (i == 0 || i == views.size())
		return;

	VideoViewBase *old = views[0];
	VideoViewBase *found = views[i];
	if (hostLayout)
		ClearLayoutWidgets(hostLayout);
	if (old) {
		// The old main view takes over the cell, visibility and tile size of the one it trades
		// with, so the current page stays right without a new layout. The visibility has to be
		// read before found moves to the main area.
		grid->replaceWidget(found, old, Qt::FindChildrenRecursively);
		old->setVisible(!found->isHidden());
		old->setFixedSize(GetTileWidth(), tileHeight);
	}
	views[0] = found;
	if (hostLayout)
		PlaceInMainArea(found);
	else
		found->show();
	views[i] = old;
	NotifyViewChange();
}

bool HViewContainWidget::CountPages()
{
	// 64 pixels of the width are kept free of tiles. At a width of 800, 736 / 144 gives 5 tiles
	// per page.
	columns = int((width() - 64) / (tileHeight * aspectRatio));
	if (columns < 1)
		return false;
	// Holds the index of the last page, not a count of pages. With 3 columns, 8 views mean 7 strip
	// tiles and (8 - 2) / 3 = 2, so pages 0 to 2; 7 views fill two pages exactly and give 1.
	rows = std::max(0, (int(views.size()) - 2) / columns);
	return true;
}

void HViewContainWidget::UpdatePageControls()
{
	controlFrame->setVisible(rows > 0);
	lastViewBtn->setEnabled(page != 0);
	nextViewBtn->setEnabled(page != rows);
	grid->setAlignment(page == 0 ? Qt::AlignHCenter : Qt::AlignLeft);
}

void HViewContainWidget::OnUpdateHorTable()
{
	const int n = int(views.size());
	if (n == 0 || !CountPages())
		return;
	// Tiles may have left or the width grown since the page was chosen, so it is pulled back to
	// the last page that exists.
	page = std::min(page, rows);
	ClearLayoutWidgets(grid);
	for (int i = 1; i < n; ++i) {
		VideoViewBase *view = views[size_t(i)];
		if (!view)
			continue;
		view->setFixedSize(GetTileWidth(), tileHeight);
		// All pages share grid row 0; element 0 is in the main area, so element 1 starts at column
		// 0.
		grid->addWidget(view, 0, i - 1, 1, 1);
	}
	ShowPageViews(1, columns);
	UpdatePageControls();
	layoutTimer->stop();
}

void HViewContainWidget::ShowPage()
{
	// A pending layout will show the page already stored in page, so nothing is done twice.
	if (layoutTimer->isActive() || views.empty() || !CountPages())
		return;
	ShowPageViews(1, columns);
	UpdatePageControls();
	grid->update();
}

void HViewContainWidget::OnPageLeftChanged()
{
	page = std::max(page - 1, 0);
	ShowPage();
}

void HViewContainWidget::OnPageRightChanged()
{
	page = std::min(page + 1, rows);
	ShowPage();
}

void HViewContainWidget::resizeEvent(QResizeEvent *event)
{
	// A new width changes the tiles per page, so the old page number would point at other tiles.
	page = 0;
	layoutTimer->start();
	HideViews(1);
	QWidget::resizeEvent(event);
}

void HViewContainWidget::paintEvent(QPaintEvent *)
{
	PaintStyleSheetBackground(this);
}
