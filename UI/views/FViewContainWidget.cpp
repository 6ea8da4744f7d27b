/*
 * Lays out the main view and the remote users' tiles as one grid that fills the container. The
 * constructor takes the main view out of the host layout and collects it with the tiles in views.
 * Later joins and leaves go through AppendTile and EraseView, and OnUpdateFullTable rebuilds the
 * grid from views, when layoutTimer fires or directly after a clear.
 */
#include "FViewContainWidget.h"

#include "VideoViewBase.h"
#include "WidgetHelpers.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <QTimer>

FViewContainWidget::FViewContainWidget(QBoxLayout *hostLayout, VideoViewBase *mainView,
				       QWidget *parentWindow)
    : ViewContainWidget(parentWindow)
{
	std::vector<SharedUserPtr> users;
	std::string mainViewUid;
	Setup(Grid, hostLayout, mainView, users, mainViewUid);
	if (hostLayout)
		ClearLayoutWidgets(hostLayout);
	setLayout(grid);
	grid->setAlignment(Qt::AlignHCenter);
	if (mainView)
		views.push_back(mainView);
	for (const SharedUserPtr &user : users)
		views.push_back(MakeTile(user));
	connect(layoutTimer, &QTimer::timeout, this, &FViewContainWidget::OnUpdateFullTable);
	SubscribeKind({"OnAddRtcUser", "OnRemoveRtcUser"});
}

FViewContainWidget::~FViewContainWidget()
{
	ReturnMainView();
	ClearViews();
}

int FViewContainWidget::ColumnsFor(int n)
{
	return n < 2 ? 1 : n <= 6 ? 2 : n <= 9 ? 3 : 4;
}

void FViewContainWidget::OnAddRtcUser(const SharedUserPtr &liveUser)
{
	AppendTile(liveUser);
}

void FViewContainWidget::OnRemoveRtcUser(const SharedUserPtr &liveUser)
{
	EraseView(liveUser);
}

void FViewContainWidget::OnClearRtcUsers()
{
	ClearViews();
	OnUpdateFullTable();
	NotifyViewChange();
}

void FViewContainWidget::OnUpdateFullTable()
{
	const int n = int(views.size());
	if (n == 0)
		return;
	columns = ColumnsFor(n);
	// Rounds up, so 5 tiles in 2 columns take (5 - 1) / 2 + 1 = 3 rows.
	rows = (n - 1) / columns + 1;
	// A shown widget lays out its parent at once: shown one by one, the tiles would lay
	// out the whole grid once each. The grid lays out once, after the last.
	grid->setEnabled(false);
	ClearLayoutWidgets(grid);
	if (n == 1) {
		if (VideoViewBase *view = views[0]) {
			view->setFixedSize(width(), height());
			grid->addWidget(view);
			view->show();
		}
	} else {
		// The width sets the tile size unless the rows would then overflow the height. Five tiles
		// in 1280 x 720 start at 640 x 360; 3 * 360 exceeds 720, so h becomes 240 and w 426.
		int w = width() / columns;
		int h = int(w / aspectRatio);
		if (rows * h > height()) {
			h = height() / rows;
			w = int(h * aspectRatio);
		}
		for (int i = 0; i < n; ++i) {
			VideoViewBase *view = views[size_t(i)];
			if (!view)
				continue;
			view->setFixedSize(w, h);
			grid->addWidget(view, i / columns, i % columns, 1, 1);
			view->show();
		}
	}
	grid->setEnabled(true);
	grid->activate();
	// A direct call has done the work of a pending layout, so the timer need not fire for it.
	layoutTimer->stop();
}
