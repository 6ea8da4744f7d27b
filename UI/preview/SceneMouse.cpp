/*
 * Wraps a position in a left-button event and passes it on: to a single source straight through
 * libobs, or to a scene and its drawing filter through the SceneDrawing senders.
 */
#include "SceneMouse.h"

#include "linux-sources/SceneDrawing.h"

namespace
{

obs_mouse_event MouseAt(int x, int y)
{
	obs_mouse_event event = {};
	event.modifiers = 0;
	event.x = x;
	event.y = y;
	return event;
}

} // namespace

void SendSourceClick(obs_source_t *source, int x, int y, bool mouseUp)
{
	if (!source)
		return;
	const obs_mouse_event event = MouseAt(x, y);
	// `mouseUp` false is the press and true the release, so a full click takes two calls.
	obs_source_send_mouse_click(source, &event, MOUSE_LEFT, mouseUp, 0);
}

void SendSourceMove(obs_source_t *source, int x, int y)
{
	if (!source)
		return;
	const obs_mouse_event event = MouseAt(x, y);
	obs_source_send_mouse_move(source, &event, false);
}

// The scene and its drawing filter take the same input.
void SendSceneClick(obs_source_t *scene, int x, int y, bool mouseUp)
{
	const obs_mouse_event event = MouseAt(x, y);
	SendSceneMouseClick(scene, &event, SceneDrawInput, mouseUp, 0);
}

void SendSceneMove(obs_source_t *scene, int x, int y)
{
	const obs_mouse_event event = MouseAt(x, y);
	SendSceneMouseMove(scene, &event, false);
}
