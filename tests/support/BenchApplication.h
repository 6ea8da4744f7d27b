#pragma once

#include "ChildTiming.h" // Median
#include "ScopedXdgRoots.h"

#include <cstdint>
#include <functional>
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

// An off-screen target of a display's size, drawn into in batches timed on this thread's
// CPU (with the software renderer rasterising on the thread that draws, LP_NUM_THREADS=0,
// that counts the whole drawing). Each draw of a batch begins the target anew, cleared or
// not, with a projection of its size in pixels; the batch ends with a read-back, so the
// renderer has finished it.
class DrawBatches
{
public:
	DrawBatches(uint32_t width, uint32_t height, int drawsPerBatch, bool clear);
	~DrawBatches();
	DrawBatches(const DrawBatches &) = delete;
	DrawBatches &operator=(const DrawBatches &) = delete;

	// CPU seconds of this thread for one batch of draw(width, height).
	double Run(const std::function<void(uint32_t, uint32_t)> &draw);

private:
	uint32_t width;
	uint32_t height;
	int draws;
	bool clear;
	gs_texture_render *target = nullptr;
	gs_stage_surface *stage = nullptr;
};

// Medians over rounds of a subject against its baseline: each side's measure per round and
// the rounds' ratios (subject / baseline).
struct AlternatedRounds {
	double subject = 0;
	double baseline = 0;
	double ratio = 0;
};
// After one warm-up call of each, rounds of baseline, subject, subject, baseline, so a change
// of load on the machine weighs on both alike. Each call returns what it measured.
AlternatedRounds MeasureAlternated(const std::function<double()> &subject,
				   const std::function<double()> &baseline, int rounds);
// Runs queued calls and deferred deletions until none is left.
void DrainEvents();
