#pragma once

#include <fstream>

// Prepares Qt from InitialConfig.ini, builds the application object, initialises it and
// runs the event loop. Returns the loop's value, 0 when the start-up declines and -1
// when a start-up step fails.
int run_program(std::fstream &logStream, int argc, char *argv[]);
