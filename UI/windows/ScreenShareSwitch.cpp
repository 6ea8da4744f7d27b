#include "ScreenShareSwitch.h"
#include "BasicMainWindow.h"
#include "RoomClient.h"
#include "SourceControlWidget.h"
#include "UsersTabWidget.h"
#include "WidgetHelpers.h"

#include <QFrame>
#include <QScreen>
#include <QVBoxLayout>

#include <enginekit/LiveCoreEngine.h>

namespace
{

ScreenShareSwitch::Factory &ToolbarFactory()
{
	static ScreenShareSwitch::Factory factory;
	return factory;
}

} // namespace

ScreenShareSwitch::ScreenShareSwitch(BasicMainWindow *window) : window(window) {}

ScreenShareSwitch::~ScreenShareSwitch()
{
	DeleteToolbar();
}

void ScreenShareSwitch::SetFactory(Factory factory)
{
	ToolbarFactory() = std::move(factory);
}

bool ScreenShareSwitch::HasFactory()
{
	return bool(ToolbarFactory());
}

void ScreenShareSwitch::DeleteToolbar()
{
	delete toolbar;
	// Closing while sharing: the floating users tab goes back into the window, so it goes
	// with it.
	DockUsersTab();
}

void ScreenShareSwitch::DockUsersTab()
{
	UsersTabWidget *tabs = window->UsersTab();
	if (!tabs || tabs->parentWidget() == window->rightFrame)
		return;
	SetAlwaysOnTop(tabs, false);
	tabs->SetFloating(false);
	tabs->setParent(window->rightFrame);
	QVBoxLayout *layout = window->rightLayout;
	layout->insertWidget(qMin(1, layout->count()), tabs);
}

void ScreenShareSwitch::Enter()
{
	if (toolbar || !ToolbarFactory())
		return;
	OBSScene current = window->GetCurrentScene();
	QWidget *created = ToolbarFactory()(window, current);
	if (!created)
		return;

	UsersTabWidget *tabs = window->UsersTab();
	if (RoomClient::Instance()->GetLiveScene() == LiveSceneAlone) {
		tabs->SetTabVisible(UsersTabWidget::SourcesTab, false);
		tabs->SelectTab(UsersTabWidget::ChatTab);
	}
	obs_source_t *currentSource = current ? obs_scene_get_source(current) : nullptr;
	OBSSourceAutoRelease before = obs_weak_source_get_source(sceneBeforeShare);
	if (currentSource && currentSource != before.Get()) {
		OBSWeakSourceAutoRelease weak = obs_source_get_weak_source(currentSource);
		sceneBeforeShare = weak.Get();
	}

	window->hide();
	toolbar = created;

	window->rightLayout->removeWidget(tabs);
	tabs->SetFloating(true);
	tabs->setParent(nullptr);
	SetAlwaysOnTop(tabs, true);
	tabs->hide();
}

void ScreenShareSwitch::Leave()
{
	UsersTabWidget *tabs = window->UsersTab();
	SourceControlWidget *panel = window->SourceControl();
	// Without any scene there is nothing to go back to; the window still comes back, so
	// the user is never left without it.
	if (panel && panel->SceneCount() >= 1) {
		if (RoomClient::Instance()->GetLiveScene() == LiveSceneAlone)
			tabs->SetTabVisible(UsersTabWidget::SourcesTab, true);
		if (sceneBeforeShare) {
			OBSSourceAutoRelease scene = obs_weak_source_get_source(sceneBeforeShare);
			LiveCoreEngine::GetEngine()->SetCurrentScene(scene, false);
			sceneBeforeShare = nullptr;
		}
	}
	DockUsersTab();
	tabs->show();
	window->show();
}

void ScreenShareSwitch::ToggleUsersTab()
{
	if (!toolbar)
		return;
	UsersTabWidget *tabs = window->UsersTab();
	if (!tabs->isHidden()) {
		tabs->hide();
		return;
	}
	QScreen *screen = toolbar->screen();
	const QRect area = screen ? screen->geometry() : QRect();
	tabs->move(area.right() - tabs->width() - 300, area.top() + 50);
	tabs->show();
}
