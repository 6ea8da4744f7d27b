/*
 * Stands in for the C library's allocation functions, reporting each request before passing it on;
 * frees go through uncounted.
 */
#include "AllocationHooks.h"

#include <cstddef>
#include <new>

// The glibc entry points behind the public names: calling malloc from the replacement would
// recurse without end.
extern "C" void *__libc_malloc(size_t);
extern "C" void *__libc_calloc(size_t, size_t);
extern "C" void *__libc_realloc(void *, size_t);
extern "C" void __libc_free(void *);

extern "C" void *malloc(size_t size)
{
	CountAllocation(__builtin_return_address(0));
	return __libc_malloc(size);
}

extern "C" void *calloc(size_t count, size_t size)
{
	CountAllocation(__builtin_return_address(0));
	return __libc_calloc(count, size);
}

extern "C" void *realloc(void *old, size_t size)
{
	CountAllocation(__builtin_return_address(0));
	return __libc_realloc(old, size);
}

extern "C" void free(void *block)
{
	__libc_free(block);
}

// C++ allocations are counted at their caller, not inside the C++ library.
void *operator new(size_t size)
{
	CountAllocation(__builtin_return_address(0));
	// Goes straight to libc, so one new is not counted again as a malloc. Size 0 asks for 1 byte,
	// as new must not return null.
	if (void *block = __libc_malloc(size ? size : 1))
		return block;
	throw std::bad_alloc();
}

void operator delete(void *block) noexcept
{
	__libc_free(block);
}

void operator delete(void *block, size_t) noexcept
{
	__libc_free(block);
}
