/*
 * Shows a picture file as a source and plays it if it is an animated GIF. An update loads the file
 * into a libobs image and makes its texture, the tick moves a GIF on by the time since the last
 * tick, and rendering draws the current texture. All callbacks share one ImageSource, in which a
 * zeroed image means nothing to show.
 */
#include "SourceKinds.h"
#include "common/PictureFile.h"
#include "common/SourceLog.h"

#include <graphics/image-file.h>
#include <obs-module.h>

#include <string>

namespace
{

// An image file through libobs's own loader; animated GIFs play on the video tick.
struct ImageSource {
	obs_source_t *source = nullptr;
	std::string file;
	gs_image_file_t image = {};
	uint64_t lastTickNs = 0;
};

const char *ImageName(void *)
{
	return obs_module_text("ImageSource");
}

// The image may own a texture, so it is freed inside the graphics context, which callers need not
// have entered.
void FreeImage(ImageSource *image)
{
	obs_enter_graphics();
	gs_image_file_free(&image->image);
	obs_leave_graphics();
}

// Video thread for an existing source (libobs defers updates there); create's thread at first.
void ImageUpdate(void *data, obs_data_t *settings)
{
	auto *image = static_cast<ImageSource *>(data);
	std::string file = obs_data_get_string(settings, "file");
	// Only a loaded image is kept for an unchanged path; a path that failed before is tried again
	// at the next update.
	if (file == image->file && image->image.loaded)
		return;
	// The old picture goes before the new path is looked at, so an empty or unreadable path leaves
	// the source blank.
	FreeImage(image);
	image->file = file;
	if (file.empty())
		return;
	std::string why;
	if (!LoadPictureFile(file, image->image, why)) {
		SourceLog(LOG_WARNING, "image_source", "the image '%s' is not shown: %s",
			  file.c_str(), why.c_str());
		image->image = {};
		return;
	}
	// Only making the texture needs the graphics context; the file was loaded before entering it.
	obs_enter_graphics();
	gs_image_file_init_texture(&image->image);
	obs_leave_graphics();
}

void *ImageCreate(obs_data_t *settings, obs_source_t *source)
{
	auto *image = new ImageSource;
	image->source = source;
	ImageUpdate(image, settings);
	return image;
}

void ImageDestroy(void *data)
{
	auto *image = static_cast<ImageSource *>(data);
	FreeImage(image);
	delete image;
}

uint32_t ImageWidth(void *data)
{
	auto *image = static_cast<ImageSource *>(data);
	return image->image.loaded ? image->image.cx : 0;
}

uint32_t ImageHeight(void *data)
{
	auto *image = static_cast<ImageSource *>(data);
	return image->image.loaded ? image->image.cy : 0;
}

// Graphics thread.
void ImageRender(void *data, gs_effect_t *effect)
{
	auto *image = static_cast<ImageSource *>(data);
	if (!image->image.texture)
		return;
	const bool previous = gs_framebuffer_srgb_enabled();
	gs_enable_framebuffer_srgb(true);
	gs_blend_state_push();
	// Adds the picture's colour unscaled, as for colour already multiplied by alpha: 0.5 at alpha
	// 0.5 over a background of 1.0 gives 0.5 + 1.0 * 0.5 = 1.0.
	gs_blend_function(GS_BLEND_ONE, GS_BLEND_INVSRCALPHA);
	gs_eparam_t *param = gs_effect_get_param_by_name(effect, "image");
	gs_effect_set_texture_srgb(param, image->image.texture);
	gs_draw_sprite(image->image.texture, 0, image->image.cx, image->image.cy);
	gs_blend_state_pop();
	gs_enable_framebuffer_srgb(previous);
}

// Graphics thread: advances an animated GIF.
void ImageTick(void *data, float)
{
	auto *image = static_cast<ImageSource *>(data);
	uint64_t now = obs_get_video_frame_time();
	if (!image->image.is_animated_gif || !image->image.loaded) {
		// The clock is kept current for still pictures too, so a GIF loaded later does not jump
		// ahead by the time spent before it.
		image->lastTickNs = now;
		return;
	}
	uint64_t elapsed = image->lastTickNs ? now - image->lastTickNs : 0;
	image->lastTickNs = now;
	// True only when the GIF has reached another frame, so the texture is not uploaded on every
	// tick.
	if (gs_image_file_tick(&image->image, elapsed)) {
		obs_enter_graphics();
		gs_image_file_update_texture(&image->image);
		obs_leave_graphics();
	}
}

obs_properties_t *ImageProperties(void *)
{
	obs_properties_t *props = obs_properties_create();
	obs_properties_add_path(props, "file", obs_module_text("ImageFile"), OBS_PATH_FILE,
				"All formats (*.bmp *.tga *.png *.jpeg *.jpg *.gif);;", nullptr);
	return props;
}

void ImageDefaults(obs_data_t *settings)
{
	obs_data_set_default_string(settings, "file", "");
}

} // namespace

void RegisterImageSource()
{
	obs_source_info info = {};
	info.id = "image_source";
	info.type = OBS_SOURCE_TYPE_INPUT;
	info.output_flags = OBS_SOURCE_VIDEO | OBS_SOURCE_SRGB;
	info.icon_type = OBS_ICON_TYPE_IMAGE;
	info.get_name = ImageName;
	info.create = ImageCreate;
	info.destroy = ImageDestroy;
	info.update = ImageUpdate;
	info.get_width = ImageWidth;
	info.get_height = ImageHeight;
	info.video_render = ImageRender;
	info.video_tick = ImageTick;
	info.get_defaults = ImageDefaults;
	info.get_properties = ImageProperties;
	obs_register_source(&info);
}
