/*
 * Registers a libobs input source that draws a grey rectangle and logs the mouse events sent to
 * it. Its callbacks fill in what is special to a click or a move, Note adds the source's name,
 * modifiers and position, and the entry joins one record shared by all boards. TakeMouseInput
 * hands that record to the test and empties it, under the same lock as the writers.
 */
#include "MouseRecorderSource.h"

#include <graphics/vec4.h>
#include <obs-module.h>

#include <mutex>

const char mouseRecorderId[] = "korvo_preview_test_board";

namespace
{

std::mutex recordMutex;
std::vector<MouseInput> record;

struct Board {
	// Borrowed: a reference held here would keep the source from ever being destroyed.
	obs_source_t *source;
	uint32_t width = 320;
	uint32_t height = 180;
};

void Note(const Board *board, MouseInput input, const obs_mouse_event *event)
{
	// Copied into a string, so the entry stays readable after the source is gone.
	input.source = obs_source_get_name(board->source);
	input.modifiers = event->modifiers;
	input.x = event->x;
	input.y = event->y;
	std::lock_guard<std::mutex> lock(recordMutex);
	record.push_back(input);
}

void BoardUpdate(void *data, obs_data_t *settings)
{
	auto *board = static_cast<Board *>(data);
	board->width = uint32_t(obs_data_get_int(settings, "width"));
	board->height = uint32_t(obs_data_get_int(settings, "height"));
}

void BoardRender(void *data, gs_effect_t *)
{
	auto *board = static_cast<Board *>(data);
	gs_effect_t *effect = obs_get_base_effect(OBS_EFFECT_SOLID);
	vec4 grey;
	vec4_set(&grey, 0.55f, 0.57f, 0.6f, 1.0f);
	gs_effect_set_vec4(gs_effect_get_param_by_name(effect, "color"), &grey);
	// There is no texture to take a size from, so the sprite is given the board's.
	while (gs_effect_loop(effect, "Solid"))
		gs_draw_sprite(nullptr, 0, board->width, board->height);
}

} // namespace

void RegisterMouseRecorder()
{
	obs_source_info info = {};
	info.id = mouseRecorderId;
	info.type = OBS_SOURCE_TYPE_INPUT;
	// CUSTOM_DRAW because the board draws with an effect of its own; without INTERACTION libobs
	// would not pass it the mouse.
	info.output_flags = OBS_SOURCE_VIDEO | OBS_SOURCE_CUSTOM_DRAW | OBS_SOURCE_INTERACTION;
	info.get_name = [](void *) { return "Test Board"; };
	info.create = [](obs_data_t *settings, obs_source_t *source) -> void * {
		auto *board = new Board{source};
		BoardUpdate(board, settings);
		return board;
	};
	info.destroy = [](void *data) { delete static_cast<Board *>(data); };
	info.update = BoardUpdate;
	info.get_defaults = [](obs_data_t *settings) {
		// Without defaults an unset size would read as 0 and overwrite the 320 x 180 of a new
		// Board.
		obs_data_set_default_int(settings, "width", 320);
		obs_data_set_default_int(settings, "height", 180);
	};
	info.get_width = [](void *data) { return static_cast<Board *>(data)->width; };
	info.get_height = [](void *data) { return static_cast<Board *>(data)->height; };
	info.video_render = BoardRender;
	info.mouse_click = [](void *data, const obs_mouse_event *event, int32_t button,
			      bool mouseUp, uint32_t count) {
		MouseInput input;
		input.click = true;
		input.button = button;
		input.mouseUp = mouseUp;
		input.clickCount = count;
		Note(static_cast<Board *>(data), input, event);
	};
	info.mouse_move = [](void *data, const obs_mouse_event *event, bool leave) {
		// "click" stays false, which marks the entry as a move.
		MouseInput input;
		input.mouseLeave = leave;
		Note(static_cast<Board *>(data), input, event);
	};
	// libobs copies the struct but keeps the id pointer, so the id has to be a lasting array.
	obs_register_source(&info);
}

std::vector<MouseInput> TakeMouseInput()
{
	std::lock_guard<std::mutex> lock(recordMutex);
	std::vector<MouseInput> taken;
	// Swapping under the lock means no event can fall between taking the record and clearing it.
	taken.swap(record);
	return taken;
}
