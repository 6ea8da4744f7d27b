#pragma once

// Heap allocation counting for the benchmarks: AllocationHooks.cpp, compiled into the
// benchmark itself (not through a library, so that its malloc and operator new replace the
// C library's), passes every malloc, calloc, realloc and operator new on to libc and first
// calls CountAllocation with the address of the code that asked. The benchmark defines
// CountAllocation; it runs on whatever thread allocates and must not allocate.
void CountAllocation(void *caller);
