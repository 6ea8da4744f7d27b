#pragma once

#include "ChildTiming.h" // Median
#include "ScopedXdgRoots.h"

#include <memory>
#include <vector>

class OBSApp;
class ObsTestRuntime;
struct gs_stage_surface;
struct gs_texture_render;

// The program's application object for a benchmark, as the program starts it in fresh XDG
// folders: English texts, the Dark theme, the engine's meta types; libobs's and the
// program's own lines below warnings stay out of the results.
class BenchApplication
{
public:
	BenchApplication(int &argc, char **argv, const char *benchName);
	~BenchApplication();

	// False (with the reason on stderr) when the application did not start.
	bool Started() const { return started; }
	OBSApp &App() const { return *app; }

private:
	ScopedXdgRoots roots;
	std::unique_ptr<OBSApp> app;
	bool started = false;
};

// libobs without our modules and without the media reset, as the program has it before the
// engine starts; null (with the reason on stderr) when it did not start.
std::unique_ptr<ObsTestRuntime> StartBenchRuntime(const char *benchName);
// The engine over that runtime with a fresh profile and room collection; false (with a line
// on stderr) when it did not start.
bool StartBenchEngine(const char *benchName, const char *profile, const char *room);
// The login data of a host (a teacher of a class room in RTC mode) on an unreachable
// service, as the room parses it after a login.
void ParseBenchHostLogin();

// Copies the target's texture into the stage surface and maps it, so that everything drawn
// into the target is done. Graphics thread (inside obs_enter_graphics).
void ReadBackFrame(gs_stage_surface *stage, gs_texture_render *target);
// CPU seconds this thread has used.
double ThreadSeconds();
// Runs queued calls and deferred deletions until none is left.
void DrainEvents();
