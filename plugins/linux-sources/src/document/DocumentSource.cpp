#include "PageLoader.h"
#include "PagePictures.h"
#include "SourceKinds.h"
#include "common/SourceLog.h"
#include "drawing/StrokeLayer.h"

#include <obs-module.h>
#include <safefile/DocumentFolder.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <string>

namespace
{

// The white board's size; a document page has its picture's.
const uint32_t kBoardWidth = 1920;
const uint32_t kBoardHeight = 1080;
const char *const kNoDocument = "empty";

// What the source shows: the page of the white board or of the chosen document.
struct DocumentView {
	int docType = 0; // 0 white board, 1 document
	int count = 0;   // pages of the shown kind
	int index = 0;   // 0-based, within the count
	std::string fileId;
	std::string localFile;

	bool Chosen() const { return fileId != kNoDocument && !fileId.empty(); }
	std::string PageKey() const
	{
		if (docType == 0)
			return "board:" + std::to_string(index);
		return Chosen() ? "doc:" + fileId + ":" + std::to_string(index) : "doc:";
	}
	bool operator==(const DocumentView &o) const
	{
		return docType == o.docType && count == o.count && index == o.index &&
		       fileId == o.fileId && localFile == o.localFile;
	}
};

DocumentView ViewFrom(obs_data_t *settings)
{
	DocumentView view;
	view.docType = obs_data_get_int(settings, "doc_type") == 1 ? 1 : 0;
	const char *countKey = view.docType ? "doc_count" : "wb_count";
	const char *indexKey = view.docType ? "doc_index" : "wb_index";
	view.count = int(std::clamp<long long>(obs_data_get_int(settings, countKey), 0,
					       maxDocumentPages));
	const long long index = obs_data_get_int(settings, indexKey);
	view.index = int(std::max<long long>(0, std::min<long long>(index, view.count - 1)));
	if (view.docType == 1) {
		view.fileId = obs_data_get_string(settings, "file_id");
		view.localFile = obs_data_get_string(settings, "local_file");
	}
	return view;
}

// "document_source": the white board and the pages of converted documents, drawn on with
// the mouse that the preview passes to a locked document item.
struct DocumentSource {
	obs_source_t *source = nullptr;
	StrokeLayer strokes;
	PageLoader loader;
	StateLog log{"document_source"};
	std::atomic<int> shape{int(StrokeShape::Pen)};
	std::atomic<uint32_t> colour{0x0000FF};
	std::atomic<uint32_t> width{kBoardWidth};
	std::atomic<uint32_t> height{kBoardHeight};

	std::mutex mutex;
	bool hasView = false;
	DocumentView view;

	gs_image_file_t page = {}; // graphics thread only
};

const char *DocumentName(void *)
{
	return obs_module_text("DocumentSource");
}

// The video thread for an existing source (libobs defers updates there); create's thread
// at first. "update_properties" follows a change of the page or the document only: the
// drawing panel writes the page back on every refresh of its list.
void DocumentUpdate(void *data, obs_data_t *settings)
{
	auto *document = static_cast<DocumentSource *>(data);
	document->shape = int(
	    std::max<long long>(0, std::min<long long>(3, obs_data_get_int(settings, "shape"))));
	document->colour = uint32_t(obs_data_get_int(settings, "color")) & 0xFFFFFF;
	const DocumentView next = ViewFrom(settings);
	bool changed;
	{
		std::lock_guard<std::mutex> lock(document->mutex);
		if (document->hasView && next == document->view)
			return;
		changed = document->hasView;
		document->hasView = true;
		document->view = next;
	}
	document->strokes.ShowPage(next.PageKey());
	std::string folder;
	if (next.docType == 1 && next.Chosen() && next.count > 0) {
		folder = PagePictureFolder(next.fileId);
		if (folder.empty())
			document->log.Report(LOG_WARNING,
					     "the document has no id; showing the white board");
		else
			document->log.Reset();
	}
	document->loader.Request(folder, next.fileId, next.index);
	if (changed)
		obs_source_update_properties(document->source); // libobs's own "update_properties"
}

// The program's thread: "type" 3 with "param" 0 clears the drawing of the shown page.
void SetOperate(void *data, calldata_t *cd)
{
	auto *document = static_cast<DocumentSource *>(data);
	if (calldata_int(cd, "type") == 3 && calldata_int(cd, "param") == 0)
		document->strokes.ClearPage();
}

void *DocumentCreate(obs_data_t *settings, obs_source_t *source)
{
	auto *document = new DocumentSource;
	document->source = source;
	proc_handler_add(obs_source_get_proc_handler(source),
			 "void set_operate(int type, int param)", SetOperate, document);
	DocumentUpdate(document, settings);
	return document;
}

void DocumentDestroy(void *data)
{
	auto *document = static_cast<DocumentSource *>(data);
	obs_enter_graphics();
	gs_image_file_free(&document->page);
	obs_leave_graphics();
	delete document;
}

uint32_t DocumentWidth(void *data)
{
	return static_cast<DocumentSource *>(data)->width;
}

uint32_t DocumentHeight(void *data)
{
	return static_cast<DocumentSource *>(data)->height;
}

// Graphics thread: takes a newly loaded page picture.
void DocumentTick(void *data, float)
{
	auto *document = static_cast<DocumentSource *>(data);
	if (!document->loader.Take(document->page))
		return;
	const bool loaded = document->page.loaded && document->page.texture;
	document->width = loaded ? document->page.cx : kBoardWidth;
	document->height = loaded ? document->page.cy : kBoardHeight;
}

// Graphics thread: white paper, the page picture over it, the strokes on top.
void DocumentRender(void *data, gs_effect_t *)
{
	auto *document = static_cast<DocumentSource *>(data);
	const uint32_t width = document->width, height = document->height;

	gs_effect_t *solid = obs_get_base_effect(OBS_EFFECT_SOLID);
	vec4 white;
	vec4_from_rgba(&white, 0xFFFFFFFF);
	gs_effect_set_vec4(gs_effect_get_param_by_name(solid, "color"), &white);
	while (gs_effect_loop(solid, "Solid"))
		gs_draw_sprite(nullptr, 0, width, height);

	if (document->page.texture) {
		gs_effect_t *effect = obs_get_base_effect(OBS_EFFECT_DEFAULT);
		const bool previous = gs_framebuffer_srgb_enabled();
		gs_enable_framebuffer_srgb(true);
		gs_effect_set_texture_srgb(gs_effect_get_param_by_name(effect, "image"),
					   document->page.texture);
		while (gs_effect_loop(effect, "Draw"))
			gs_draw_sprite(document->page.texture, 0, width, height);
		gs_enable_framebuffer_srgb(previous);
	}
	document->strokes.Draw(float(width), float(height));
}

// The program's thread (the preview passes the mouse of a locked document item). The press
// comes at (0, 0): a stroke starts at the first move, in the source's pixels (the preview
// moves to the press point first, and to the release point before the release).
void DocumentMouseClick(void *data, const obs_mouse_event *, int32_t, bool mouseUp, uint32_t)
{
	auto *document = static_cast<DocumentSource *>(data);
	if (mouseUp)
		document->strokes.Release(nullptr);
	else
		document->strokes.Press(StrokeShape(document->shape.load()), document->colour,
					nullptr);
}

void DocumentMouseMove(void *data, const obs_mouse_event *event, bool mouseLeave)
{
	auto *document = static_cast<DocumentSource *>(data);
	const uint32_t width = document->width, height = document->height;
	if (mouseLeave || !width || !height)
		return;
	// A pointer that leaves the page draws along its edge, never beside the page.
	vec2 point;
	vec2_set(&point, std::clamp(float(event->x) / float(width), 0.0f, 1.0f),
		 std::clamp(float(event->y) / float(height), 0.0f, 1.0f));
	document->strokes.Move(point);
}

void DocumentDefaults(obs_data_t *settings)
{
	obs_data_set_default_int(settings, "doc_type", 0);
	obs_data_set_default_int(settings, "wb_count", 5);
	obs_data_set_default_int(settings, "wb_index", 0);
	obs_data_set_default_int(settings, "doc_count", 0);
	obs_data_set_default_int(settings, "doc_index", 0);
	obs_data_set_default_string(settings, "file_id", kNoDocument);
	obs_data_set_default_string(settings, "local_file", "");
	// What the drawing panel shows as chosen when nothing was written yet: pen and red.
	obs_data_set_default_int(settings, "shape", int(StrokeShape::Pen));
	obs_data_set_default_int(settings, "color", 0x0000FF);
}

} // namespace

void RegisterDocumentSource()
{
	obs_source_info info = {};
	info.id = "document_source";
	info.type = OBS_SOURCE_TYPE_INPUT;
	info.output_flags =
	    OBS_SOURCE_VIDEO | OBS_SOURCE_CUSTOM_DRAW | OBS_SOURCE_INTERACTION | OBS_SOURCE_SRGB;
	info.get_name = DocumentName;
	info.create = DocumentCreate;
	info.destroy = DocumentDestroy;
	info.update = DocumentUpdate;
	info.get_width = DocumentWidth;
	info.get_height = DocumentHeight;
	info.video_tick = DocumentTick;
	info.video_render = DocumentRender;
	info.mouse_click = DocumentMouseClick;
	info.mouse_move = DocumentMouseMove;
	info.get_defaults = DocumentDefaults;
	obs_register_source(&info);
}
