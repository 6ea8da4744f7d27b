#pragma once

#include "ScopedXdgRoots.h"

#include <memory>
#include <vector>

class OBSApp;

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

private:
	ScopedXdgRoots roots;
	std::unique_ptr<OBSApp> app;
	bool started = false;
};

// The middle value of the measurements.
double Median(std::vector<double> values);
// Runs queued calls and deferred deletions until none is left.
void DrainEvents();
