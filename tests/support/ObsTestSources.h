#pragma once

struct obs_scene;
struct obs_source;

// Sources a test registers with libobs when our own sources are not wanted:
// "test_solid", a 64x64 square of the colour in its "rgb" setting (0xRRGGBB), and
// "test_tone", a 440 Hz tone at the audio rate, pushed in real time from a thread of its
// own while the source exists. Call once, after libobs started.
void RegisterTestSources();

// A scene on output channel 0 with a solid square and a tone, for tests that need
// frames and audio flowing. Releases its references when it goes.
class TestScene
{
public:
	TestScene();
	~TestScene();
	TestScene(const TestScene &) = delete;
	TestScene &operator=(const TestScene &) = delete;

private:
	obs_scene *scene = nullptr;
	obs_source *solid = nullptr;
	obs_source *tone = nullptr;
};
