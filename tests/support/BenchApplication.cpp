/*
 * Gives the benchmarks their common ground: starting the application, the libobs runtime or the
 * engine, signing in a made-up host, and timing work. Drawing is timed in batches on an offscreen
 * target, in CPU time of the calling thread, with the graphics context held throughout. The batch
 * times can serve as the subject and baseline that are compared in alternated rounds. Start-up
 * failures are printed under the benchmark's name and handed back to the caller as a flag, null or
 * false.
 */
#include "BenchApplication.h"
#include "EngineEventObserve.h"
#include "EngineMetaTypes.h"
#include "EngineTestSupport.h"
#include "OBSApp.h"
#include "ObsTestRuntime.h"
#include "RoomManager.h"

#include <QDir>
#include <QFile>

#include <enginekit/LiveCoreEngine.h>
#include <graphics/graphics.h>
#include <graphics/vec4.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

BenchApplication::BenchApplication(int &argc, char **argv, const char *benchName)
{
	base_set_log_handler(BenchLogHandler, nullptr);
	roots.WriteEnglishGlobalIni();
	app = std::make_unique<OBSApp>(argc, argv, nullptr);
	// AppInit reports failure by throwing a C string; started then keeps its initial value and the
	// metatypes stay unregistered.
	try {
		app->AppInit();
	} catch (const char *error) {
		std::fprintf(stderr, "%s: %s\n", benchName, error);
		return;
	}
	RegisterEngineMetaTypes();
	// Set a second time so that BenchLogHandler is in force whatever handler the start-up put in.
	base_set_log_handler(BenchLogHandler, nullptr);
	started = true;
}

BenchApplication::~BenchApplication() = default;

std::unique_ptr<ObsTestRuntime> StartBenchRuntime(const char *benchName)
{
	ObsTestRuntime::Options options;
	options.resetMedia = false;
	options.loadModules = false;
	auto runtime = std::make_unique<ObsTestRuntime>(options);
	if (runtime->Started())
		return runtime;
	std::fprintf(stderr, "%s: %s\n", benchName, runtime->Error().c_str());
	return nullptr;
}

bool StartBenchEngine(const char *benchName, const char *profile, const char *room)
{
	if (LiveCoreEngine::GetEngine()->InitEngine(EngineEventObserve::Instance(),
						    TestStartParams(profile, room)))
		return true;
	std::fprintf(stderr, "%s: the engine did not start\n", benchName);
	return false;
}

void ParseBenchHostLogin()
{
	std::string message;
	RoomManager::GetInstance()->ParseLoginData(
	    R"({"status":"ok","needUpdate":"N","liveScene":"topclass","account":"1",)"
	    R"("channelId":"c1","appId":"a","appSecret":"s","chatDomain":"127.0.0.1:1",)"
	    R"("chatApiDomain":"127.0.0.1:1","rtcType":"trtc","InteractNumLimit":4,)"
	    R"("InteractUid":"self","role":"teacher","teacherNickname":"Host"})",
	    message);
}

// Copies the target to memory the CPU can read and maps it; mapping has to wait until the drawing
// queued before it is finished. The pixels themselves are not used.
void ReadBackFrame(gs_stage_surface *stage, gs_texture_render *target)
{
	gs_stage_texture(stage, gs_texrender_get_texture(target));
	uint8_t *data = nullptr;
	uint32_t linesize = 0;
	if (gs_stagesurface_map(stage, &data, &linesize))
		gs_stagesurface_unmap(stage);
}

// CPU time of the calling thread alone: sleeping and the work of other threads do not count.
double ThreadSeconds()
{
	timespec now;
	clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
	return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

DrawBatches::DrawBatches(uint32_t width, uint32_t height, int drawsPerBatch, bool clear)
    : width(width), height(height), draws(drawsPerBatch), clear(clear)
{
	obs_enter_graphics();
	target = gs_texrender_create(GS_RGBA, GS_ZS_NONE);
	stage = gs_stagesurface_create(width, height, GS_RGBA);
	obs_leave_graphics();
}

DrawBatches::~DrawBatches()
{
	obs_enter_graphics();
	gs_stagesurface_destroy(stage);
	gs_texrender_destroy(target);
	obs_leave_graphics();
}

// Returns the seconds of the whole batch, not of one draw, with the single read-back at its end
// included.
double DrawBatches::Run(const std::function<void(uint32_t, uint32_t)> &draw)
{
	obs_enter_graphics();
	const double start = ThreadSeconds();
	for (int i = 0; i < draws; ++i) {
		// A texrender that has been drawn refuses another begin until it is reset.
		gs_texrender_reset(target);
		if (!gs_texrender_begin(target, width, height))
			break;
		if (clear) {
			vec4 black;
			vec4_zero(&black);
			gs_clear(GS_CLEAR_COLOR, &black, 0.0f, 0);
		}
		gs_ortho(0.0f, float(width), 0.0f, float(height), -100.0f, 100.0f);
		gs_set_viewport(0, 0, int(width), int(height));
		draw(width, height);
		gs_texrender_end(target);
	}
	ReadBackFrame(stage, target);
	const double seconds = ThreadSeconds() - start;
	obs_leave_graphics();
	return seconds;
}

// Runs baseline, subject, subject, baseline in each round so that a steady drift cancels out. If
// both cost 10 and every call takes 1 longer than the last, the baseline gets 10 + 13, the subject
// 11 + 12, and the ratio stays 1.
AlternatedRounds MeasureAlternated(const std::function<double()> &subject,
				   const std::function<double()> &baseline, int rounds)
{
	// One unrecorded call of each keeps first-use costs out of the figures.
	baseline();
	subject();
	std::vector<double> subjects, baselines, ratios;
	for (int round = 0; round < rounds; ++round) {
		const double baseline1 = baseline();
		const double subject1 = subject();
		const double subject2 = subject();
		const double baseline2 = baseline();
		subjects.push_back((subject1 + subject2) / 2);
		baselines.push_back((baseline1 + baseline2) / 2);
		ratios.push_back((subject1 + subject2) / (baseline1 + baseline2));
	}
	AlternatedRounds result;
	result.subject = Median(subjects);
	result.baseline = Median(baselines);
	// The median of the rounds' own ratios, which need not equal subject divided by baseline.
	result.ratio = Median(ratios);
	return result;
}

void DrainEvents()
{
	for (int pass = 0; pass < 5; ++pass) {
		QCoreApplication::processEvents();
		// Outside a running event loop processEvents leaves deferred deletes waiting, so they are
		// sent explicitly; the repeated passes take up events that handlers and destructors post
		// in turn.
		QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
	}
}
