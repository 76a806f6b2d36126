// The SSE2 switch of the converters (QUILLORY_SSE2, simd::Enabled); it lives in text/ so that
// the line scanner shares it.
#pragma once

#include "text/simd.h"
