/*
 * Registers a libobs video source that shows text. Settings are turned into a style and given to
 * the drawer; each tick collects a finished picture, if there is one, and uploads it, and
 * rendering draws whatever texture is current. The texture and its size therefore change only in
 * the tick, and a source without a texture reports size 0 and draws nothing.
 */
#include "SourceKinds.h"
#include "TextDrawer.h"

#include <obs-module.h>

namespace
{

// Text drawn with QPainter into a texture. The picture is drawn again only when a setting
// that changes it changes, off the video thread; frames in between only draw the texture.
struct TextSource {
	// Kept as a plain pointer; destroying this struct does not release it.
	obs_source_t *source = nullptr;
	TextDrawer drawer;
	// Graphics thread only.
	gs_texture_t *texture = nullptr;
	uint32_t width = 0;
	uint32_t height = 0;
};

TextStyle StyleFrom(obs_data_t *settings)
{
	TextStyle style;
	style.text = QString::fromUtf8(obs_data_get_string(settings, "text"));
	style.color = uint32_t(obs_data_get_int(settings, "color"));
	style.outline = obs_data_get_bool(settings, "outline");
	style.vertical = obs_data_get_bool(settings, "vertical");
	// Returns a new reference, which has to be released below. Without a font object the style
	// keeps its empty face and size 0, which the rasterizer replaces with its defaults.
	obs_data_t *font = obs_data_get_obj(settings, "font");
	if (font) {
		style.face = QString::fromUtf8(obs_data_get_string(font, "face"));
		style.styleName = QString::fromUtf8(obs_data_get_string(font, "style"));
		style.size = int(obs_data_get_int(font, "size"));
		style.flags = int(obs_data_get_int(font, "flags"));
		obs_data_release(font);
	}
	return style;
}

const char *TextName(void *)
{
	return obs_module_text("TextSource");
}

// The video thread (libobs defers updates of an existing source there): the new picture is
// drawn on the drawer's thread, and the one before stays shown until it is ready.
void TextUpdate(void *data, obs_data_t *settings)
{
	static_cast<TextSource *>(data)->drawer.Ask(StyleFrom(settings));
}

void GetRenderCount(void *data, calldata_t *cd)
{
	// Counts pictures drawn rather than frames rendered, so a caller can see whether an update
	// caused a redraw.
	calldata_set_int(cd, "count", static_cast<TextSource *>(data)->drawer.Drawn());
}

void *TextCreate(obs_data_t *settings, obs_source_t *source)
{
	auto *text = new TextSource;
	text->source = source;
	// The handler gets the bare pointer, so the struct has to stay alive as long as the procedure
	// can be called.
	proc_handler_add(obs_source_get_proc_handler(source), "void get_render_count(out int count)",
			 GetRenderCount, text);
	// The first picture is there for the first frame.
	text->drawer.DrawNow(StyleFrom(settings));
	return text;
}

void TextDestroy(void *data)
{
	auto *text = static_cast<TextSource *>(data);
	if (text->texture) {
		// Textures may be destroyed only inside the graphics context.
		obs_enter_graphics();
		gs_texture_destroy(text->texture);
		obs_leave_graphics();
	}
	// Runs the drawer's destructor, which joins its thread, so this can wait for a picture still
	// being drawn.
	delete text;
}

uint32_t TextWidth(void *data)
{
	// Stays 0 until the first tick has uploaded a picture, even though that picture is drawn
	// during creation.
	return static_cast<TextSource *>(data)->width;
}

uint32_t TextHeight(void *data)
{
	return static_cast<TextSource *>(data)->height;
}

// Graphics thread: uploads a new picture once, then draws the texture.
void TextTick(void *data, float)
{
	auto *text = static_cast<TextSource *>(data);
	QImage image;
	// Most ticks can end here, before the graphics context is entered.
	if (!text->drawer.TakePicture(image))
		return;
	obs_enter_graphics();
	// A texture cannot change its size, so only a picture of equal size is copied into the
	// existing one. A null picture, as from emptied text, removes the texture.
	if (text->texture && (image.isNull() || uint32_t(image.width()) != text->width ||
			      uint32_t(image.height()) != text->height)) {
		gs_texture_destroy(text->texture);
		text->texture = nullptr;
	}
	if (!image.isNull()) {
		const uint8_t *bits = image.constBits();
		if (text->texture)
			gs_texture_set_image(text->texture, bits, uint32_t(image.bytesPerLine()), false);
		else
			text->texture = gs_texture_create(uint32_t(image.width()), uint32_t(image.height()), GS_BGRA, 1,
							  &bits, GS_DYNAMIC);
	}
	obs_leave_graphics();
	// Taken from the texture rather than the image, so a failed creation also reports 0 by 0 and
	// the next picture starts afresh.
	text->width = text->texture ? uint32_t(image.width()) : 0;
	text->height = text->texture ? uint32_t(image.height()) : 0;
}

void TextRender(void *data, gs_effect_t *effect)
{
	auto *text = static_cast<TextSource *>(data);
	if (!text->texture)
		return;
	// The effect comes from libobs, which has it active already because the source does not ask
	// for custom drawing.
	gs_effect_set_texture(gs_effect_get_param_by_name(effect, "image"), text->texture);
	gs_draw_sprite(text->texture, 0, text->width, text->height);
}

obs_properties_t *TextProperties(void *)
{
	obs_properties_t *props = obs_properties_create();
	obs_properties_add_text(props, "text", obs_module_text("Text"), OBS_TEXT_MULTILINE);
	obs_properties_add_font(props, "font", obs_module_text("Font"));
	obs_properties_add_color_alpha(props, "color", obs_module_text("Color"));
	obs_properties_add_bool(props, "outline", obs_module_text("Outline"));
	obs_properties_add_bool(props, "vertical", obs_module_text("Vertical"));
	return props;
}

void TextDefaults(obs_data_t *settings)
{
	obs_data_t *font = obs_data_create();
	obs_data_set_default_string(font, "face", "Sans Serif");
	obs_data_set_default_string(font, "style", "Regular");
	obs_data_set_default_int(font, "size", 36);
	obs_data_set_default_int(font, "flags", 0);
	obs_data_set_default_obj(settings, "font", font);
	// The settings hold their own reference to the font defaults, so the local one is dropped
	// here.
	obs_data_release(font);
	obs_data_set_default_string(settings, "text", "");
	obs_data_set_default_int(settings, "color", 0xFFFFFFFF);
	obs_data_set_default_bool(settings, "outline", false);
	obs_data_set_default_bool(settings, "vertical", false);
}

} // namespace

void RegisterTextSource()
{
	obs_source_info info = {};
	// Saved scenes find their source type by this id, so changing it would cut them off from this
	// source.
	info.id = "text_gdiplus";
	info.type = OBS_SOURCE_TYPE_INPUT;
	info.output_flags = OBS_SOURCE_VIDEO;
	// Video only: the source delivers no audio and takes no input events.
	info.icon_type = OBS_ICON_TYPE_TEXT;
	info.get_name = TextName;
	info.create = TextCreate;
	info.destroy = TextDestroy;
	info.update = TextUpdate;
	info.get_width = TextWidth;
	info.get_height = TextHeight;
	info.video_tick = TextTick;
	info.video_render = TextRender;
	info.get_defaults = TextDefaults;
	info.get_properties = TextProperties;
	obs_register_source(&info);
}
