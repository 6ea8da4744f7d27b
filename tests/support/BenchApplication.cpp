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

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <string>

BenchApplication::BenchApplication(int &argc, char **argv, const char *benchName)
{
	base_set_log_handler(BenchLogHandler, nullptr);
	roots.WriteEnglishGlobalIni();
	app = std::make_unique<OBSApp>(argc, argv, nullptr);
	try {
		app->AppInit();
	} catch (const char *error) {
		std::fprintf(stderr, "%s: %s\n", benchName, error);
		return;
	}
	RegisterEngineMetaTypes();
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

void ReadBackFrame(gs_stage_surface *stage, gs_texture_render *target)
{
	gs_stage_texture(stage, gs_texrender_get_texture(target));
	uint8_t *data = nullptr;
	uint32_t linesize = 0;
	if (gs_stagesurface_map(stage, &data, &linesize))
		gs_stagesurface_unmap(stage);
}

double ThreadSeconds()
{
	timespec now;
	clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
	return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

void DrainEvents()
{
	for (int pass = 0; pass < 5; ++pass) {
		QCoreApplication::processEvents();
		QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
	}
}
