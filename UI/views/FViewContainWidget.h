#pragma once

#include "ViewContainWidget.h"

// The grid container (kind 2): the main view and every remote user's tile as equal 16:9
// tiles filling the container, up to four columns.
class FViewContainWidget : public ViewContainWidget
{
	Q_OBJECT

public:
	// Takes the main view out of the host layout into the grid; gives it back when deleted.
	FViewContainWidget(QBoxLayout *hostLayout, VideoViewBase *mainView, QWidget *parentWindow);
	~FViewContainWidget() override;

	// Columns and rows for n tiles.
	static int ColumnsFor(int n);

public slots:
	void OnAddRtcUser(const SharedUserPtr &liveUser);
	void OnRemoveRtcUser(const SharedUserPtr &liveUser);
	void OnClearRtcUsers() override;
	void OnUpdateFullTable();
};
