#pragma once

// Runs the program as main() does, in a child process of a test or benchmark: argv[1] is
// the child's mode flag and the program sees the arguments after it. onStart runs as soon
// as the application object exists (a Qt pre-routine). The local service of
// KORVO_LOCAL_SERVICE_DIR, when there is one, is trusted.
int RunProgramChild(int argc, char **argv, void (*onStart)());
