#include "BasicPreview.h"
#include "OBSApp.h"
#include "PreviewFixture.h"
#include "PreviewHost.h"
#include "PreviewWindowStandIn.h"
#include "RoomClient.h"
#include "SourceControlWidget.h"
#include "SourceRows.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QTest>

#include "enginekit/LiveCoreEngine.h"

namespace
{

// The main window as the program builds it: the preview beside the scene and source panel,
// with the preview's scene and items taken from the panel.
class PanelHostWindow : public QWidget, public PreviewHost
{
public:
	PanelHostWindow()
	{
		auto *layout = new QHBoxLayout(this);
		preview = new BasicPreview(RoomClient::Instance()->GetLocalUser(), this);
		preview->setFixedSize(960, 540);
		preview->SetCanvasGeometry(0, 0, 0.5f);
		layout->addWidget(preview);
		panel = new SourceControlWidget(this);
		panel->setFixedWidth(300);
		layout->addWidget(panel);
	}

	OBSScene GetCurrentScene() override { return panel->GetCurrentScene(); }
	OBSSource GetCurrentSceneSource() override { return panel->GetCurrentSceneSource(); }
	OBSSceneItem GetSelectedSceneItem() override { return panel->GetSelectedSceneItem(); }
	OBSSceneItem GetVisibleDocumentItem() override { return panel->GetVisibleDocumentItem(); }

	BasicPreview *preview;
	SourceControlWidget *panel;
};

class PreviewPanelTest : public PreviewFixture
{
protected:
	void SetUp() override
	{
		PreviewFixture::SetUp();
		window = std::make_unique<PanelHostWindow>();
		App()->SetMainWindow(window.get());
		mouseTarget = window->preview;
		LiveCoreEngine::GetEngine()->LoadSceneSources(nullptr, nullptr);
		Drain();
	}

	void TearDown() override
	{
		PreviewFixture::TearDown();
		window->panel->ClearLists();
		App()->SetMainWindow(Window());
		window.reset();
		mouseTarget = nullptr;
	}

	// The item as the panel fitted it, put back to scale 1 at x, y.
	static void Place(obs_sceneitem_t *item, float x, float y)
	{
		vec2 pos, one;
		vec2_set(&pos, x, y);
		vec2_set(&one, 1, 1);
		obs_sceneitem_set_bounds_type(item, OBS_BOUNDS_NONE);
		obs_sceneitem_set_scale(item, &one);
		obs_sceneitem_set_pos(item, &pos);
	}

	OBSSceneItem SelectedRowItem() const
	{
		auto *list = window->panel->findChild<QListWidget *>("sourceList");
		const QList<QListWidgetItem *> rows = list->selectedItems();
		return rows.size() == 1 ? ItemOfRow(rows.front()) : OBSSceneItem();
	}

	std::unique_ptr<PanelHostWindow> window;
};

// The preview and the panel meet in the engine: a click in the preview selects the row, a
// row selected in the panel gets its handles in the preview.
TEST_F(PreviewPanelTest, TheSelectionGoesBothWaysThroughTheEngine)
{
	obs_sceneitem_t *left = AddSolid("Left", 0, 0, 200, 200);
	obs_sceneitem_t *right = AddSolid("Right", 0, 0, 200, 200);
	Drain();
	Place(left, 100, 100);
	Place(right, 600, 100);

	Click(700, 200);
	Drain();
	EXPECT_EQ(SelectedRowItem().Get(), right);

	auto *list = window->panel->findChild<QListWidget *>("sourceList");
	for (int row = 0; row < list->count(); ++row)
		list->item(row)->setSelected(ItemOfRow(list->item(row)).Get() == left);
	Drain();
	ASSERT_TRUE(obs_sceneitem_selected(left));
	EXPECT_FALSE(obs_sceneitem_selected(right));
	Drag(300, 300, 400, 400);
	EXPECT_EQ(Scale(left).x, 1.5f);
}

} // namespace
