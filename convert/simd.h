// Whether the converters take their SSE2 paths. QUILLORY_SCALAR (the scalar preset) turns them
// off, so that the plain code, which never runs on x86-64 otherwise, is built and tested.
#pragma once

#if defined(__SSE2__) && !defined(QUILLORY_SCALAR)
#define QUILLORY_SSE2 1
#include <emmintrin.h>
#else
#define QUILLORY_SSE2 0
#endif
