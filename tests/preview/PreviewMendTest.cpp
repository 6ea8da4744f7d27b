#include "BasicPreview.h"
#include "PreviewFixture.h"
#include "PreviewWindowStandIn.h"

#include <QFile>
#include <QTest>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "enginekit/EnginePaths.h"
#include "enginekit/LiveCoreEngine.h"

#include <cmath>

namespace
{

using PreviewMendTest = PreviewFixture;

// The saved collection's item of that name, from its scene's "items".
QJsonObject SavedItem(const QJsonDocument &saved, const QString &name)
{
	for (const QJsonValue &source : saved.object().value("sources").toArray()) {
		const QJsonArray items =
		    source.toObject().value("settings").toObject().value("items").toArray();
		for (const QJsonValue &item : items) {
			if (item.toObject().value("name").toString() == name)
				return item.toObject();
		}
	}
	return {};
}

bool FiniteVector(const QJsonObject &item, const char *key)
{
	const QJsonObject v = item.value(key).toObject();
	return v.contains("x") && v.contains("y") && std::isfinite(v.value("x").toDouble()) &&
	       std::isfinite(v.value("y").toDouble());
}

// A source without a size yet: every handle lies on one point, and nothing can be divided
// by its size. Resizing, keeping its aspect with bounds, and cropping it write only finite
// values, and the saved collection holds them.
TEST_F(PreviewMendTest, HandleDragsOnAZeroSizeSourceLeaveNoNaNInTheSavedCollection)
{
	obs_sceneitem_t *empty = AddSolid("Empty", 300, 300, 0, 0);
	obs_sceneitem_t *bounded = AddSolid("Empty bounded", 900, 300, 0, 0);
	vec2 bounds;
	vec2_set(&bounds, 200, 100);
	obs_sceneitem_set_bounds_type(bounded, OBS_BOUNDS_SCALE_INNER);
	obs_sceneitem_set_bounds(bounded, &bounds);

	SelectOnly(empty);
	Drag(300, 300, 500, 450);
	Drag(300, 300, 500, 450, Qt::AltModifier);
	SelectOnly(bounded);
	Drag(1100, 400, 1200, 500, Qt::ShiftModifier);
	Drag(1200, 500, 1150, 450, Qt::AltModifier);

	for (obs_sceneitem_t *item : {empty, bounded}) {
		EXPECT_TRUE(std::isfinite(Scale(item).x) && std::isfinite(Scale(item).y));
		EXPECT_TRUE(std::isfinite(Pos(item).x) && std::isfinite(Pos(item).y));
		obs_sceneitem_crop crop;
		obs_sceneitem_get_crop(item, &crop);
		EXPECT_GE(crop.left, 0);
		EXPECT_GE(crop.top, 0);
	}

	OBSDataArrayAutoRelease order = obs_data_array_create();
	OBSDataAutoRelease entry = obs_data_create();
	obs_data_set_string(entry, "name", obs_source_get_name(obs_scene_get_source(Scene())));
	obs_data_array_push_back(order, entry);
	ASSERT_TRUE(LiveCoreEngine::GetEngine()->SaveAllSources(Scene(), order, {}));
	char path[512];
	ASSERT_GT(GetConfigPath(path, sizeof(path), "korvolive-studio/sources/preview.json"), 0);
	QFile file(QString::fromUtf8(path));
	ASSERT_TRUE(file.open(QIODevice::ReadOnly));
	const QByteArray text = file.readAll();
	EXPECT_FALSE(text.toLower().contains("nan"));
	EXPECT_FALSE(text.toLower().contains("inf"));
	QJsonParseError error;
	const QJsonDocument saved = QJsonDocument::fromJson(text, &error);
	ASSERT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
	for (const char *name : {"Empty", "Empty bounded"}) {
		const QJsonObject item = SavedItem(saved, name);
		ASSERT_FALSE(item.isEmpty()) << name;
		EXPECT_TRUE(FiniteVector(item, "pos")) << name;
		EXPECT_TRUE(FiniteVector(item, "scale")) << name;
		EXPECT_TRUE(FiniteVector(item, "bounds")) << name;
	}
}

// A right press in the middle of a resize inside a group ends the group's deferred resize
// before it grabs again, so the group follows its children's changes once the gesture is
// over (a deferral left running would keep the group at its old size for good).
TEST_F(PreviewMendTest, ARightPressDuringAGroupResizeLeavesTheGroupFollowingItsChildren)
{
	obs_sceneitem_t *child = AddSolid("Child", 400, 300, 100, 100);
	obs_sceneitem_t *group = obs_scene_add_group2(Scene(), "Group", false);
	ASSERT_NE(group, nullptr);
	obs_sceneitem_group_add_item(group, child);
	obs_sceneitem_select(child, true);
	obs_source_t *groupSource = obs_sceneitem_get_source(group);
	ASSERT_EQ(obs_source_get_width(groupSource), 100u);

	// libobs fits a group to its children on its next frame unless the fit is deferred.
	auto groupWidthBecomes = [&](uint32_t width) {
		return QTest::qWaitFor([&] { return obs_source_get_width(groupSource) == width; },
				       5000);
	};
	Press(500, 400);
	Move(520, 420, Qt::LeftButton, Qt::ShiftModifier);
	Press(520, 420, Qt::RightButton);
	Release(520, 420, Qt::RightButton);
	EXPECT_EQ(Scale(child).x, 1.2f);

	vec2 larger;
	vec2_set(&larger, 3, 3);
	obs_sceneitem_set_scale(child, &larger);
	EXPECT_TRUE(groupWidthBecomes(300));
}

TEST_F(PreviewMendTest, WithoutACanvasScaleThePreviewEditsNothing)
{
	obs_sceneitem_t *item = AddSolid("Item", 100, 100, 200, 200);
	const int x = Preview()->CanvasOriginX(), y = Preview()->CanvasOriginY();
	const float scale = Preview()->CanvasScale();
	Preview()->SetCanvasGeometry(0, 0, 0.0f);
	Click(200, 200);
	Drag(200, 200, 400, 400);
	Preview()->SetCanvasGeometry(x, y, scale);
	EXPECT_FALSE(obs_sceneitem_selected(item));
	EXPECT_EQ(Pos(item).x, 100.0f);
}

} // namespace
