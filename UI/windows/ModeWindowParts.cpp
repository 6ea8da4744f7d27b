/*
 * Builds and refits parts of a window's layout and asks the questions before a live ends, keeping
 * no state: the functions work on the widgets handed to them and on the engine and room
 * singletons. ConfirmCloseWhileLive finishes the class itself on yes, while ConfirmEndLive only
 * reports the answer and leaves the stopping to its caller. RebuildTiles replaces the tile
 * container and FitTiles sizes the one it is given, so the rebuild comes first.
 */
#include "ModeWindowParts.h"
#include "BasicMsgBox.h"
#include "BasicPreview.h"
#include "FViewContainWidget.h"
#include "HViewContainWidget.h"
#include "OBSApp.h"
#include "RoomClient.h"
#include "UsersTabWidget.h"
#include "WidgetHelpers.h"

#include <QFrame>
#include <QVBoxLayout>

#include <enginekit/LiveCoreEngine.h>

namespace ModeWindowParts
{

QVBoxLayout *AddPropertyFrame(QWidget *window, QVBoxLayout *centerLayout, QFrame **frame)
{
	auto *band = new QFrame(window);
	band->setObjectName("propertyFrame");
	band->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
	band->setMinimumSize(0, 120);
	auto *layout = new QVBoxLayout(band);
	layout->setSpacing(0);
	layout->setContentsMargins(0, 0, 0, 0);
	centerLayout->addWidget(band, 0, Qt::AlignBottom);
	*frame = band;
	return layout;
}

bool ConfirmCloseWhileLive(QWidget *window)
{
	if (!LiveCoreEngine::GetEngine()->IsActive())
		return true;
	const QString text = QTStr("Basic.MsgBox.WarningText")
				 .arg(QTStr("Basic.MsgBox.Current"), QTStr("Basic.MsgBox.Living"),
				      QTStr("Basic.MsgBox.AskCloseLive"));
	// Only result 1, the confirm button, goes on; whatever else the box returns keeps the window
	// open and the class running.
	if (BasicMsgBox::ShowMsgBox(window, text, QTStr("Basic.MsgBox.Live.ConfirmFinish"),
				    QTStr("Basic.MsgBox.Live.ContinueLive"), QString(),
				    MsgBoxConfirmRed) != 1)
		return false;
	// Without a room client there is no class to finish, and the window may still close.
	if (RoomClient *room = RoomClient::Instance())
		room->FinishClass();
	return true;
}

bool ConfirmEndLive(QWidget *window)
{
	const QString text = QTStr("Basic.MsgBox.WarningText")
				 .arg(QTStr("Basic.MsgBox.Current"), QTStr("Basic.MsgBox.Living"),
				      QTStr("Basic.MsgBox.AskEndLive"));
	auto *box = new BasicMsgBox(window, text, QTStr("LiveEnd"),
				    QTStr("Basic.MsgBox.Live.ContinueLive"), QString(),
				    MsgBoxConfirmRed);
	// Named before Run shows the box, so the name can be found while the question is open.
	box->setObjectName("endLiveQuestion");
	return BasicMsgBox::Run(box) == 1;
}

void ShowUsersTabsForMode(UsersTabWidget *tabs, int mode)
{
	if (mode == OutputModeRecord) {
		for (int tab : {UsersTabWidget::MembersTab, UsersTabWidget::ChatTab,
				UsersTabWidget::QuestionTab, UsersTabWidget::AskTab})
			tabs->SetTabVisible(tab, false);
		tabs->SelectTab(UsersTabWidget::SourcesTab);
		return;
	}
	const LoginData &login = RoomClient::Login();
	tabs->SetTabVisible(UsersTabWidget::MembersTab, true);
	tabs->SetTabVisible(UsersTabWidget::ChatTab, true);
	tabs->SetTabVisible(UsersTabWidget::QuestionTab, login.qaMenuEnabled);
	tabs->SetTabVisible(UsersTabWidget::AskTab, login.consultingMenuEnabled);
}

void RebuildTiles(QPointer<ViewContainWidget> &container, int mode, QVBoxLayout *centerLayout,
		  QVBoxLayout *innerLayout, BasicPreview *preview, QWidget *window)
{
	// The pointer is tested again further down: with neither strip nor grid, the preview returns
	// to the inner layout only if the old container is gone by then.
	if (container)
		DetachLayoutWidgets(centerLayout, container);
	// The container places the preview, its main view, in the inner layout (the strip) or
	// among the tiles (the grid), and gives it back there when it goes.
	if (mode == ViewContainWidget::HorizontalStrip)
		container = new HViewContainWidget(innerLayout, preview, window);
	else if (mode == ViewContainWidget::Grid)
		container = new FViewContainWidget(innerLayout, preview, window);
	if (container)
		centerLayout->insertWidget(0, container);
	else if (preview && innerLayout->indexOf(preview) < 0)
		innerLayout->addWidget(preview);
}

void FitTiles(ViewContainWidget *container, QVBoxLayout *centerLayout, int stripHeight)
{
	if (!container)
		return;
	if (container->GetKind() == ViewContainWidget::HorizontalStrip) {
		// One view is the preview alone, which needs no strip: a count of 1 gives height 0 and
		// hides the container, a count of 2 gives stripHeight.
		const int strip = container->GetViewCount() > 1 ? stripHeight : 0;
		container->setFixedHeight(strip);
		container->setVisible(strip > 0);
	} else {
		centerLayout->setStretchFactor(container, 1);
	}
}

} // namespace ModeWindowParts
