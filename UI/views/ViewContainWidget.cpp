/*
 * Keeps the ordered list of video views that the strip and grid kinds lay out, and routes room
 * events to the view of the user concerned. Setup has to run before tiles are made or placed,
 * since it stores their window and the main view's sizes. Adding, erasing and resizing restart the
 * layout timer, so a burst of changes ends in one layout. List entries are guarded pointers: a
 * view destroyed elsewhere leaves a null, which FindView and the loops skip.
 */
#include "ViewContainWidget.h"
#include "VideoViewHost.h"

#include "EngineEventObserve.h"
#include "RoomClient.h"
#include "StageWidgetItem.h"
#include "UserViewWidget.h"
#include "ViewInfoWidget.h"
#include "WidgetHelpers.h"

#include <QBoxLayout>
#include <QCursor>
#include <QGridLayout>
#include <QTimer>

#include <algorithm>

namespace
{

// Each entry is also the name of a slot of the class; OnClearRtcUsers is the one that the kinds
// implement.
const char *const baseEvents[] = {
    "OnRemoteMuteVideo",    "OnRemoteMuteAudio",  "OnRemoteAudioVolume", "OnRemoteMasterAccess",
    "OnRemoteDrawAccess",   "OnNicknameChanged",  "OnClearRtcUsers",
};

} // namespace

ViewContainWidget::ViewContainWidget(QWidget *parentWindow_)
    : QWidget(parentWindow_), grid(new QGridLayout)
{
	grid->setSpacing(1);
	grid->setContentsMargins(0, 0, 0, 0);
	if (EngineEventObserve *hub = EngineEventObserve::Instance()) {
		for (const char *name : baseEvents)
			hub->Subscribe(name, this);
	}

	// A repeating timer: each start() begins the 1000 ms anew, and it stays active until stopped.
	// NextPage does nothing while it is active.
	layoutTimer = new QTimer(this);
	layoutTimer->setInterval(1000);
	controlTimer = new QTimer(this);
	controlTimer->setInterval(1000);
	connect(controlTimer, &QTimer::timeout, this, &ViewContainWidget::OnShowControlWidget);
	controlTimer->start();
}

ViewContainWidget::~ViewContainWidget()
{
	// Deleting a child by hand also takes it off its parent's list, so the QWidget destructor does
	// not delete it again.
	delete layoutTimer;
	delete controlTimer;
	// A grid that no kind installed has no owner.
	if (!grid->parent())
		delete grid;
}

void ViewContainWidget::Setup(int kind_, QBoxLayout *hostLayout_, VideoViewBase *mainView_,
			      std::vector<SharedUserPtr> &users, std::string &mainViewUid)
{
	kind = kind_;
	parentWindow = parentWidget();
	hostLayout = hostLayout_;
	mainView = mainView_;
	if (mainView) {
		// Taken before a strip or grid fixes a tile size on the view; PlaceInMainArea puts these
		// values back.
		mainMinimum = mainView->minimumSize();
		mainMaximum = mainView->maximumSize();
		mainPolicy = mainView->sizePolicy();
	}
	if (RoomClient *room = RoomClient::Instance())
		room->GetUsers(users, mainViewUid);
	users.erase(std::remove(users.begin(), users.end(), nullptr), users.end());
}

void ViewContainWidget::SubscribeKind(std::initializer_list<const char *> names)
{
	EngineEventObserve::SubscribeEvents(this, names);
}

// Compares user objects by address, so a second object for the same person does not match. A null
// user gives the list's size too, which callers read as not found.
size_t ViewContainWidget::FindView(const SharedUserPtr &user) const
{
	if (!user)
		return views.size();
	for (size_t i = 0; i < views.size(); ++i)
		if (views[i] && views[i]->GetUser().get() == user.get())
			return i;
	return views.size();
}

// The tile starts as a child of the window that Setup stored, not of this container.
VideoViewBase *ViewContainWidget::MakeTile(const SharedUserPtr &user)
{
	return new UserViewWidget(user, parentWindow);
}

bool ViewContainWidget::AppendTile(const SharedUserPtr &user)
{
	if (!user || FindView(user) < views.size())
		return false;
	views.push_back(MakeTile(user));
	layoutTimer->start();
	return true;
}

bool ViewContainWidget::EraseView(const SharedUserPtr &user)
{
	const size_t i = FindView(user);
	if (i == views.size())
		return false;
	// Deleting the view only nulls its list entry, so index i still fits the erase below. For the
	// main view nothing is deleted and just the entry goes.
	DeleteView(views[i]);
	views.erase(views.begin() + long(i));
	layoutTimer->start();
	return true;
}

void ViewContainWidget::DeleteView(VideoViewBase *view)
{
	if (view && view != mainView)
		delete view;
}

void ViewContainWidget::ClearViews()
{
	ClearLayoutWidgets(grid);
	for (const QPointer<VideoViewBase> &view : views)
		DeleteView(view);
	// The main view outlives DeleteView, but its entry goes with the others and is then put back
	// alone.
	views.clear();
	if (mainView)
		views.push_back(mainView);
}

void ViewContainWidget::ReturnMainView()
{
	if (!mainView || !hostLayout)
		return;
	// Out of the grid first, because a widget may lie in only one layout.
	grid->removeWidget(mainView);
	PlaceInMainArea(mainView);
}

void ViewContainWidget::PlaceInMainArea(VideoViewBase *view)
{
	if (!view || !hostLayout)
		return;
	view->setMinimumSize(mainMinimum);
	view->setMaximumSize(mainMaximum);
	view->setSizePolicy(mainPolicy);
	hostLayout->addWidget(view);
	// It may come from a hidden page or a resize in progress.
	view->show();
}

void ViewContainWidget::ShowPageViews(int base, int perPage)
{
	const int n = int(views.size());
	// With base 1, perPage 3, page 1 and 6 views, first is 4 and last is min(5, 6) = 5: views 4
	// and 5 show, 1 to 3 hide, and view 0 is left as it was.
	const int first = page * perPage + base;
	const int last = std::min(n - 1, first + perPage - 1);
	for (int i = base; i < n; ++i)
		if (views[i])
			views[i]->setVisible(i >= first && i <= last);
}

void ViewContainWidget::HideViews(int from)
{
	for (size_t i = size_t(from); i < views.size(); ++i)
		if (views[i])
			views[i]->hide();
}

void ViewContainWidget::NotifyViewChange()
{
	if (VideoViewHost *host = AsVideoViewHost(parentWindow))
		host->OnVideoViewChange();
}

void ViewContainWidget::resizeEvent(QResizeEvent *event)
{
	// The new layout may hold fewer pages, so paging starts over.
	page = 0;
	layoutTimer->start();
	HideViews(0);
	QWidget::resizeEvent(event);
}

void ViewContainWidget::SwapMainView(QBoxLayout *other)
{
	auto firstWidget = [](QLayout *layout) -> QWidget * {
		QLayoutItem *item = layout && layout->count() ? layout->itemAt(0) : nullptr;
		return item ? item->widget() : nullptr;
	};
	QWidget *hostWidget = firstWidget(hostLayout);
	QWidget *otherWidget = firstWidget(other);
	if (!hostWidget || !otherWidget)
		return;
	// Widgets a window keeps on one stage change places without a new parent.
	if (StageWidgetItem::Exchange(hostLayout, other)) {
		hostLayout = other;
		return;
	}
	// The host layout is emptied first, then its widget takes the other's place and the other
	// widget fills the gap. Both paths end with hostLayout following the main area, so a later
	// call with the former host layout swaps back.
	ClearLayoutWidgets(hostLayout);
	other->replaceWidget(otherWidget, hostWidget, Qt::FindChildrenRecursively);
	hostLayout->addWidget(otherWidget);
	hostLayout = other;
}

void ViewContainWidget::NextPage()
{
	if (layoutTimer->isActive() || columns == 0)
		return;
	// Columns serves here as the highest page index: with columns 2 the pages run 0, 1, 2, 0. Rows
	// is the number of views per page.
	page = page + 1 > columns ? 0 : page + 1;
	if (views.empty() || rows < 1)
		return;
	ShowPageViews(0, rows);
}

void ViewContainWidget::OnRemoteMuteVideo(const SharedUserPtr &liveUser, bool muted)
{
	size_t i = FindView(liveUser);
	// An index below the size also means a non-null view, since FindView passes over null entries.
	if (i < views.size())
		views[i]->SetVideoMuted(muted);
}

void ViewContainWidget::OnRemoteMuteAudio(const SharedUserPtr &liveUser, bool muted)
{
	size_t i = FindView(liveUser);
	if (i < views.size())
		views[i]->SetAudioMuted(muted);
}

void ViewContainWidget::OnRemoteAudioVolume(const SharedUserPtr &liveUser, unsigned int volume)
{
	size_t i = FindView(liveUser);
	if (i < views.size() && views[i]->GetInfoWidget())
		views[i]->GetInfoWidget()->SetAudioVolume(volume);
}

void ViewContainWidget::OnRemoteMasterAccess(const SharedUserPtr &liveUser, int level)
{
	size_t i = FindView(liveUser);
	if (i < views.size())
		views[i]->SetAccessLevel(level);
}

// Master and drawing access share one level number, so both events set the same value on the view.
void ViewContainWidget::OnRemoteDrawAccess(const SharedUserPtr &liveUser, int level)
{
	OnRemoteMasterAccess(liveUser, level);
}

void ViewContainWidget::OnNicknameChanged(const SharedUserPtr &liveUser, const QString &nickName)
{
	size_t i = FindView(liveUser);
	if (i < views.size())
		views[i]->SetNickName(nickName);
}

void ViewContainWidget::OnShowControlWidget()
{
	const QPoint cursor = QCursor::pos();
	for (const QPointer<VideoViewBase> &view : views)
		if (view)
			view->ShowControlIfHovered(cursor);
}
