#pragma once

// The beauty filter on a hidden Test Camera against the hidden camera alone: the process's
// CPU over 10 s each, in libobs started on the X display. Prints its ratio line; non-zero
// when libobs or the camera did not start.
int BenchHiddenBeauty();
