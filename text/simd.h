// Whether the converters take their SSE2 paths. QUILLORY_SCALAR (the scalar preset) builds
// without them, so that the plain code is built and tested on its own; in a build with them,
// the plain forms can still be chosen at run time, so that one test binary compares the two.
#pragma once

#if defined(__SSE2__) && !defined(QUILLORY_SCALAR)
#define QUILLORY_SSE2 1
#include <emmintrin.h>
#else
#define QUILLORY_SSE2 0
#endif

namespace quillory::simd {

namespace detail {
inline bool enabled = true;
}  // namespace detail

// Whether a kernel takes its SSE2 path. Each kernel reads it once a call (or once a block, for
// the helpers that mask a block), which costs one predictable branch.
inline bool Enabled() {
    return QUILLORY_SSE2 && detail::enabled;
}

// The plain forms of every kernel while one of these lives. For tests, and only while no
// conversion runs on another thread.
class PlainScope {
  public:
    PlainScope() : was_(detail::enabled) { detail::enabled = false; }
    ~PlainScope() { detail::enabled = was_; }
    PlainScope(const PlainScope&) = delete;
    PlainScope& operator=(const PlainScope&) = delete;

  private:
    bool was_;
};

}  // namespace quillory::simd
