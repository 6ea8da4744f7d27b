#include "BasicPreview.h"
#include "PreviewFixture.h"
#include "ViewInfoWidget.h"

namespace
{

using PreviewLocalViewTest = PreviewFixture;

// The preview stands where the local view goes: the window shows its empty-scene
// placeholder and its overlays over it and removes them, and editing goes on through all
// of it.
TEST_F(PreviewLocalViewTest, ThePlaceholderAndOverlaysComeAndGoWhileEditingGoesOn)
{
	obs_sceneitem_t *item = AddSolid("Item", 100, 100, 200, 200);

	Preview()->CreateFloatWidgets();
	Preview()->ShowEmptyPlaceholder(":/res/images/source/icon_source_empty.svg", "No preview");
	ASSERT_NE(Preview()->GetPlaceholder(), nullptr);
	EXPECT_TRUE(Preview()->GetPlaceholder()->isVisibleTo(Preview()));
	ASSERT_NE(Preview()->GetInfoWidget(), nullptr);
	Click(200, 200);
	EXPECT_TRUE(obs_sceneitem_selected(item));

	Preview()->HideEmptyPlaceholder();
	EXPECT_EQ(Preview()->GetPlaceholder(), nullptr);
	Preview()->ShowEmptyPlaceholder(":/res/images/source/icon_source_empty.svg", "No preview");
	Preview()->DestroyFloatWidgets();
	EXPECT_EQ(Preview()->GetPlaceholder(), nullptr);
	EXPECT_EQ(Preview()->GetInfoWidget(), nullptr);
	Drag(200, 200, 300, 250);
	EXPECT_EQ(Pos(item).x, 200.0f);
	EXPECT_EQ(Pos(item).y, 150.0f);

	// The window's name for interaction mode follows it.
	EXPECT_FALSE(Preview()->IsEditingDisabled());
	Preview()->SetInteractive(true);
	EXPECT_TRUE(Preview()->IsEditingDisabled());
	Preview()->SetInteractive(false);
}

} // namespace
