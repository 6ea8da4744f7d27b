#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A stand-in of the interactive sources the preview hands the mouse to (a document, the
// scene's drawing): "korvo_preview_test_board", a grey picture of "width" x "height"
// (default 320 x 180) that records every click and move it receives.
extern const char mouseRecorderId[];

struct MouseInput {
	std::string source;
	bool click = false; // else a move
	int32_t button = 0;
	bool mouseUp = false;
	uint32_t clickCount = 0;
	bool mouseLeave = false;
	uint32_t modifiers = 0;
	int32_t x = 0;
	int32_t y = 0;
};

// Once per program, with libobs running.
void RegisterMouseRecorder();
// What the recorders received since the last call, in order; clears the record.
std::vector<MouseInput> TakeMouseInput();
