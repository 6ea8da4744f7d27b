#pragma once

// What tests read of the stand-in beauty engine: every call in order with its arguments
// as text (doubles with 17 significant digits), and failures to report on purpose.

#include <string>
#include <vector>

#define NAMA_PROBE_API __attribute__((visibility("default")))

struct NamaCall {
	std::string name;
	std::vector<std::string> args;
};

// Renders are counted rather than listed, so a long run does not grow the record.
struct NamaRender {
	int outFormat = -1;
	const void *out = nullptr;
	int inFormat = -1;
	const void *in = nullptr;
	int width = 0;
	int height = 0;
	int frameId = -1;
	int item = 0;
	int itemCount = 0;
	int flags = 0;
	int mask = -1; // the first item mask, -1 without masks
};

// Every call but fuRenderItemsEx2, oldest first.
NAMA_PROBE_API std::vector<NamaCall> NamaProbeCalls();
NAMA_PROBE_API int NamaProbeRenderCount();
NAMA_PROBE_API NamaRender NamaProbeLastRender();
NAMA_PROBE_API void NamaProbeClear();

// While set, the named call (for example "fuRenderItemsEx2") reports failure.
NAMA_PROBE_API void NamaProbeFailCall(const std::string &name, bool fail);

NAMA_PROBE_API bool NamaProbeIsSetUp();
NAMA_PROBE_API int NamaProbeItemCount();
NAMA_PROBE_API std::string NamaProbeLogPath();
