#pragma once

// The beauty filter on a hidden Test Camera against the hidden camera alone: the process's
// CPU over turns of 4 s, in libobs started on the X display, the filter added and removed
// in rounds of alone, with, with, alone; the median of the rounds' ratios. Prints its
// ratio line; non-zero when libobs or the camera did not start.
int BenchHiddenBeauty();
