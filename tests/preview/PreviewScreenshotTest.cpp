#include "BasicPreview.h"
#include "PreviewFixture.h"
#include "PreviewWindowStandIn.h"
#include "ScreenshotFolder.h"

#include <QCursor>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QScreen>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include "enginekit/ItemGeometry.h"

#include <graphics/vec3.h>

#include <functional>
#include <utility>

namespace
{

class PreviewScreenshotTest : public PreviewFixture
{
protected:
	// A slide as a teacher might show one.
	static QString DrawSlide(const QTemporaryDir &folder)
	{
		QImage slide(800, 450, QImage::Format_RGB32);
		QPainter painter(&slide);
		QLinearGradient page(0, 0, 0, 450);
		page.setColorAt(0, QColor("#f4f6fb"));
		page.setColorAt(1, QColor("#dfe6f3"));
		painter.fillRect(slide.rect(), page);
		painter.fillRect(QRect(0, 0, 800, 80), QColor("#2b2e36"));
		painter.setPen(Qt::white);
		QFont title = painter.font();
		title.setPixelSize(38);
		title.setBold(true);
		painter.setFont(title);
		painter.drawText(QRect(32, 0, 740, 80), Qt::AlignVCenter, "The water cycle");
		painter.setPen(QColor("#2b2e36"));
		QFont body = painter.font();
		body.setPixelSize(28);
		body.setBold(false);
		painter.setFont(body);
		const char *lines[] = {"Evaporation", "Condensation", "Precipitation",
				       "Collection"};
		for (int i = 0; i < 4; ++i)
			painter.drawText(QPoint(48, 150 + i * 70), lines[i]);
		painter.end();
		const QString path = folder.filePath("slide.png");
		slide.save(path);
		return path;
	}

	// A point of an item's unit box in the window, in logical pixels.
	static QPoint WidgetPoint(obs_sceneitem_t *item, float ux, float uy)
	{
		matrix4 box;
		obs_sceneitem_get_box_transform(item, &box);
		vec3 p;
		vec3_set(&p, ux, uy, 0.0f);
		vec3_transform(&p, &p, &box);
		const float scale = Preview()->CanvasScale();
		return Preview()->mapTo(Window(), QPoint(int(p.x * scale), int(p.y * scale)));
	}

	static bool AnyNear(const QImage &shot, QPoint at, const std::function<bool(QRgb)> &test)
	{
		for (int dy = -1; dy <= 1; ++dy)
			for (int dx = -1; dx <= 1; ++dx)
				if (shot.rect().contains(at + QPoint(dx, dy)) &&
				    test(shot.pixel(at + QPoint(dx, dy))))
					return true;
		return false;
	}

	static bool IsRed(QRgb p) { return qRed(p) > 200 && qGreen(p) < 60 && qBlue(p) < 60; }
	static bool IsGreen(QRgb p) { return qGreen(p) > 200 && qRed(p) < 60 && qBlue(p) < 60; }
	static bool IsSlideBody(QRgb p)
	{
		return qRed(p) > 215 && qRed(p) < 250 && qBlue(p) > qRed(p) + 4;
	}
	static bool IsBlue(QRgb p)
	{
		return qBlue(p) > 200 && qRed(p) < 60 && qGreen(p) > 90 && qGreen(p) < 170;
	}
};

// Driven by the mouse: the slide clicked, cropped on its left and top with Alt, and the
// pointer resting on the caption. The slide shows a red box with its handles and green
// cropped edges, the caption a blue hover box, as the screen shows them.
TEST_F(PreviewScreenshotTest, ASelectedCroppedSlideWithHandlesAndAHoveredCaption)
{
	ASSERT_NE(obs_source_get_display_name("dshow_input"), nullptr)
	    << "the source module is not loaded";
	OBSDataAutoRelease camera = obs_data_create();
	obs_data_set_string(camera, "video_device_id", "test_camera");
	StretchToScreen(AddItem("dshow_input", "Camera", camera), OBS_BOUNDS_STRETCH);

	QTemporaryDir folder;
	OBSDataAutoRelease image = obs_data_create();
	obs_data_set_string(image, "file", DrawSlide(folder).toUtf8().constData());
	obs_sceneitem_t *slide = AddItem("image_source", "Slide", image);
	vec2 at;
	vec2_set(&at, 120, 140);
	obs_sceneitem_set_pos(slide, &at);

	OBSDataAutoRelease text = obs_data_create();
	obs_data_set_string(text, "text", "Welcome to today's class");
	obs_data_set_int(text, "color", 0xFFFFFFFF);
	obs_data_set_bool(text, "outline", true);
	OBSDataAutoRelease font = obs_data_create();
	obs_data_set_string(font, "face", "Sans Serif");
	obs_data_set_int(font, "size", 64);
	obs_data_set_int(font, "flags", 1);
	obs_data_set_obj(text, "font", font);
	obs_sceneitem_t *caption = AddItem("text_gdiplus", "Caption", text);
	vec2_set(&at, 1000, 820);
	obs_sceneitem_set_pos(caption, &at);
	ASSERT_TRUE(QTest::qWaitFor(
	    [&] {
		    return obs_source_get_width(obs_sceneitem_get_source(slide)) == 800 &&
			   obs_source_get_width(obs_sceneitem_get_source(caption)) > 0;
	    },
	    5000));

	Click(520, 365);
	ASSERT_TRUE(obs_sceneitem_selected(slide));
	Drag(120, 365, 220, 365, Qt::AltModifier);
	Drag(570, 140, 570, 200, Qt::AltModifier);
	obs_sceneitem_crop crop;
	obs_sceneitem_get_crop(slide, &crop);
	EXPECT_EQ(crop.left, 100);
	EXPECT_EQ(crop.top, 60);
	const vec2 captionCentre = GetItemTL(caption);
	const vec2 captionSize = GetItemSize(caption);
	// The X pointer goes there too: an enter or leave the X server reports for where it
	// really is would otherwise end the hover.
	QCursor::setPos(Window()->mapToGlobal(WidgetPoint(caption, 0.5f, 0.5f)));
	Move(captionCentre.x + captionSize.x * 0.5f, captionCentre.y + captionSize.y * 0.5f,
	     Qt::NoButton);
	ASSERT_EQ(Preview()->GetHoverItem(), caption);

	// Away from the handles, which cover the corners and the middles of the sides.
	const QPoint croppedLeft = WidgetPoint(slide, 0.0f, 0.25f) + QPoint(1, 0);
	const QPoint croppedTop = WidgetPoint(slide, 0.25f, 0.0f) + QPoint(0, 1);
	const QPoint plainRight = WidgetPoint(slide, 1.0f, 0.25f) - QPoint(2, 0);
	const QPoint handle = WidgetPoint(slide, 1.0f, 1.0f);
	const QPoint hoverEdge = WidgetPoint(caption, 0.0f, 0.5f) + QPoint(1, 0);
	// A point of the slide's body that the left crop took away: the camera shows there.
	const QPoint croppedAway = Preview()->mapTo(Window(), QPoint(75, 200));
	QImage shot;
	QStringList missing;
	auto overlayShown = [&] {
		shot = QGuiApplication::primaryScreen()->grabWindow(Window()->winId()).toImage();
		missing.clear();
		const std::pair<const char *, bool> parts[] = {
		    {"the cropped left edge", AnyNear(shot, croppedLeft, IsGreen)},
		    {"the cropped top edge", AnyNear(shot, croppedTop, IsGreen)},
		    {"the plain right edge", AnyNear(shot, plainRight, IsRed)},
		    {"the corner handle", AnyNear(shot, handle, IsRed)},
		    {"the hovered caption's edge", AnyNear(shot, hoverEdge, IsBlue)},
		    {"the camera where the crop took the slide away",
		     !IsSlideBody(shot.pixel(croppedAway))}};
		for (const auto &part : parts)
			if (!part.second)
				missing << part.first;
		return missing.isEmpty();
	};
	// A busy machine draws the preview's frames late.
	const bool shown = QTest::qWaitFor(overlayShown, 20000);
	// The frame that showed all of it is the one kept.
	EXPECT_TRUE(shown) << "missing: " << missing.join(", ").toStdString();
	EXPECT_TRUE(ScreenshotFolder::LooksLikeAWindow(shot));
	EXPECT_TRUE(shot.save(ScreenshotFolder().Path("preview-editing")));

	// In interaction mode the overlay goes.
	Preview()->SetInteractive(true);
	EXPECT_TRUE(QTest::qWaitFor(
	    [&] {
		    shot =
			QGuiApplication::primaryScreen()->grabWindow(Window()->winId()).toImage();
		    return !AnyNear(shot, handle, IsRed) && !AnyNear(shot, croppedLeft, IsGreen);
	    },
	    10000));
}

// What gets no overlay: a selected locked item, a selected item scaled to zero width; and a
// hovered item that is not selected gets its blue box without handles.
TEST_F(PreviewScreenshotTest, LockedAndFlatItemsGetNoOverlayAndAHoveredItemNoHandles)
{
	const uint32_t grey = 0x808080;
	obs_sceneitem_t *locked = AddSolid("Locked", 100, 100, 300, 200, grey);
	obs_sceneitem_t *flat = AddSolid("Flat", 600, 100, 300, 200, grey);
	obs_sceneitem_t *hovered = AddSolid("Hovered", 1100, 500, 300, 200, grey);
	// Locked and flattened before they are selected: no frame may show them otherwise.
	obs_sceneitem_set_locked(locked, true);
	obs_sceneitem_select(locked, true);
	vec2 scale;
	vec2_set(&scale, 0.0f, 1.0f);
	obs_sceneitem_set_scale(flat, &scale);
	obs_sceneitem_select(flat, true);
	Move(1250, 600, Qt::NoButton);
	ASSERT_EQ(Preview()->GetHoverItem(), hovered);

	const QPoint lockedCorner = WidgetPoint(locked, 1.0f, 1.0f);
	const QPoint lockedEdge = WidgetPoint(locked, 0.0f, 0.25f) + QPoint(1, 0);
	const QPoint flatCorner = WidgetPoint(flat, 0.0f, 1.0f);
	const QPoint hoverEdge = WidgetPoint(hovered, 0.0f, 0.25f) + QPoint(1, 0);
	const QPoint hoverCorner = WidgetPoint(hovered, 1.0f, 1.0f) + QPoint(2, 2);
	QImage shot;
	// The hover box shows that the overlay of this frame is drawn.
	ASSERT_TRUE(QTest::qWaitFor(
	    [&] {
		    shot =
			QGuiApplication::primaryScreen()->grabWindow(Window()->winId()).toImage();
		    return AnyNear(shot, hoverEdge, IsBlue);
	    },
	    10000));
	EXPECT_FALSE(AnyNear(shot, lockedCorner, IsRed));
	EXPECT_FALSE(AnyNear(shot, lockedEdge, IsRed));
	EXPECT_FALSE(AnyNear(shot, flatCorner, IsRed));
	EXPECT_FALSE(AnyNear(shot, hoverCorner, IsRed)) << "a hovered item got handles";
}

} // namespace
