/*
 * Plays the main window for the preview: it answers questions about the scene and its items and
 * keeps the canvas fitted into the widget. The layout is worked out on the UI thread, given to the
 * preview and kept in atomics, from which the draw callback reads it on the graphics thread. The
 * item lookups ask libobs anew on each call.
 */
#include "PreviewWindowStandIn.h"
#include "BasicPreview.h"
#include "PreviewGeometry.h"
#include "RoomClient.h"
#include "WidgetHelpers.h"

#include <QHBoxLayout>

#include <cstring>

namespace
{

struct FirstItem {
	const char *id = nullptr; // null: the first selected item; else the first visible of id
	obs_sceneitem_t *found = nullptr;

	static bool Visit(obs_scene_t *, obs_sceneitem_t *item, void *param)
	{
		auto *self = static_cast<FirstItem *>(param);
		const bool match =
		    self->id ? obs_sceneitem_visible(item) &&
				   std::strcmp(obs_source_get_id(obs_sceneitem_get_source(item)),
					       self->id) == 0
			     : obs_sceneitem_selected(item);
		// Bottom to top: the last match is the highest row.
		if (match)
			self->found = item;
		// The enumeration must run to its end, since a later match replaces an earlier one.
		return true;
	}
};

} // namespace

PreviewWindowStandIn::PreviewWindowStandIn(QSize previewSize)
{
	setWindowTitle("Preview");
	auto *layout = new QHBoxLayout(this);
	layout->setContentsMargins(12, 12, 12, 12);
	preview = new BasicPreview(RoomClient::Instance()->GetLocalUser(), this);
	preview->setFixedSize(previewSize);
	layout->addWidget(preview);
	// The display can come into being after this constructor, so the draw callback is attached
	// when the preview reports it.
	connect(preview, &BasicPreview::DisplayCreated, this, [this](LocalVideoView *display) {
		if (display->GetDisplay())
			obs_display_add_draw_callback(display->GetDisplay(), DrawPreview, this);
		LayOutCanvas();
	});
	connect(preview, &BasicPreview::DisplayResized, this, &PreviewWindowStandIn::LayOutCanvas);
	LayOutCanvas();
}

PreviewWindowStandIn::~PreviewWindowStandIn()
{
	// The base class deletes the preview only after this body, so the callback is detached while
	// everything it reads still exists.
	if (preview->GetDisplay())
		obs_display_remove_draw_callback(preview->GetDisplay(), DrawPreview, this);
}

void PreviewWindowStandIn::LayOutCanvas()
{
	obs_video_info ovi = {};
	// Without running video there is no canvas size, and the last layout stays.
	if (!obs_get_video_info(&ovi))
		return;
	// Physical pixels, not Qt's logical ones: 1920 x 1080 in 960 x 540 pixels gives a scale of
	// 0.5.
	const QSize pixels = GetWidgetPixelSize(preview);
	int32_t x = 0, y = 0;
	float fitted = 1.0f;
	FitScaleAndCenter(int32_t(ovi.base_width), int32_t(ovi.base_height), pixels.width(),
			  pixels.height(), x, y, fitted);
	originX = x;
	originY = y;
	scale = fitted;
	preview->SetCanvasGeometry(x, y, fitted);
}

void PreviewWindowStandIn::DrawPreview(void *data, uint32_t cx, uint32_t cy)
{
	auto *window = static_cast<PreviewWindowStandIn *>(data);
	obs_video_info ovi = {};
	if (!obs_get_video_info(&ovi))
		return;
	// Read once, so that both passes below use the same values.
	const int x = window->originX, y = window->originY;
	const float canvasScale = window->scale;
	gs_viewport_push();
	gs_projection_push();
	gs_ortho(0.0f, float(ovi.base_width), 0.0f, float(ovi.base_height), -100.0f, 100.0f);
	gs_set_viewport(x, y, int(float(ovi.base_width) * canvasScale),
			int(float(ovi.base_height) * canvasScale));
	obs_render_main_texture();
	gs_set_viewport(0, 0, int(cx), int(cy));
	// Display pixels with zero at the canvas corner: with x at 40 and cx at 1000 the range is -40
	// to 960.
	gs_ortho(float(-x), float(int(cx) - x), float(-y), float(int(cy) - y), -100.0f, 100.0f);
	window->preview->DrawEditOverlay();
	gs_projection_pop();
	gs_viewport_pop();
}

OBSScene PreviewWindowStandIn::GetCurrentScene()
{
	OBSSourceAutoRelease source = obs_get_output_source(0);
	return obs_scene_from_source(source);
}

OBSSource PreviewWindowStandIn::GetCurrentSceneSource()
{
	// Only the source is replaced; item lookups still go through the real scene.
	if (sceneSourceOverride)
		return sceneSourceOverride;
	OBSSourceAutoRelease source = obs_get_output_source(0);
	return OBSSource(source.Get());
}

OBSSceneItem PreviewWindowStandIn::GetSelectedSceneItem()
{
	FirstItem first;
	obs_scene_enum_items(GetCurrentScene(), FirstItem::Visit, &first);
	return first.found;
}

OBSSceneItem PreviewWindowStandIn::GetVisibleDocumentItem()
{
	FirstItem first{documentId.c_str()};
	obs_scene_enum_items(GetCurrentScene(), FirstItem::Visit, &first);
	return first.found;
}
