#pragma once

#include "BeautyItem.h"
#include "BeautyRenderer.h"
#include "NamaCallLog.h"
#include "RotatingFileLog.h"

#include <map>
#include <memory>
#include <mutex>

// The engine's process-wide state: set-up, items, the GL renderers of each context, its
// log file and the record the probe reads. Every engine call holds `mutex` throughout.
struct NamaState {
	static NamaState &Instance();

	// Writes a line to the log file when `level` reaches the log level.
	void Log(int level, const std::string &message);

	std::mutex mutex;
	bool setUp = false;
	int logLevel = 2;
	RotatingFileLog logFile;
	int nextItem = 1;
	std::map<int, std::unique_ptr<BeautyItem>> items;
	// Keyed by the EGL context that was current when the renderer was made.
	std::map<void *, std::unique_ptr<BeautyRenderer>> renderers;
	unsigned cameraChanges = 0;
	NamaCallLog calls;
};
