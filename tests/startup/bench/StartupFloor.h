#pragma once

// The floor of the program's start-up: a bare Qt program that starts libobs with the
// program's modules and shows one window with a web view of the teacher's chat page,
// printing "painted" after the window's first paint and then closing it. The program's
// Qt and web-engine settings; the local service of $KORVO_LOCAL_SERVICE_DIR.
int RunStartupFloor(int argc, char **argv);
