#pragma once

// The bare side of bench_idle, run as a child process:
//   --bare <canvas width> <canvas height> <fps> <display width> <display height> [--chat]
// libobs with our modules on the X display, a canvas of that size and rate holding one
// Test Camera fitted to it, and one window of the display's size that shows the canvas
// fitted into it, as a libobs program written with nothing else would; with --chat also a
// window with one web view of the chat page of the local service ($KORVO_LOCAL_SERVICE_DIR),
// in the program's web-engine settings. Prints "ready" once the camera shows and the page
// has loaded, then runs until it is terminated.
int RunBareDisplayProgram(int argc, char **argv);
