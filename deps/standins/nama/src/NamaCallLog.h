#pragma once

#include "NamaProbe.h"

#include <set>
#include <string>
#include <string_view>
#include <vector>

// The record of the engine's calls that the test probe reads, and the calls that are to
// report failure. The engine guards it with its own lock.
class NamaCallLog
{
public:
	void Record(const char *name, std::vector<std::string> args);
	// A render changes only fixed fields: no allocation per frame.
	void RecordRender(const NamaRender &render);
	bool ShouldFail(std::string_view name) const;
	void SetFailure(const std::string &name, bool fail);
	void Clear();

	const std::vector<NamaCall> &Calls() const { return calls; }
	int RenderCount() const { return renderCount; }
	const NamaRender &LastRender() const { return lastRender; }

	static std::string Text(int value);
	static std::string Text(double value);
	static std::string Text(const char *value);
	static std::string Text(const void *pointer);

private:
	std::vector<NamaCall> calls;
	int renderCount = 0;
	NamaRender lastRender;
	std::set<std::string, std::less<>> failing;
};
