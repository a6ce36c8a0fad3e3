// What the processor offers beyond the i686 instructions that the framework is built for, found once at
// start-up. Code that uses more keeps a path for processors without it.
#pragma once

#include <cpuid.h>

namespace Vornelt::Processor {

inline bool detect_sse2() noexcept {
    unsigned int eax = 0, ebx = 0, ecx = 0, edx = 0;
    return __get_cpuid(1, &eax, &ebx, &ecx, &edx) != 0 && (edx & bit_SSE2) != 0;
}

/// SSE2: 16-byte moves, and arithmetic on two doubles at a time.
inline const bool has_sse2 = detect_sse2();

inline bool detect_carryless_multiply() noexcept {
    unsigned int eax = 0, ebx = 0, ecx = 0, edx = 0;
    return __get_cpuid(1, &eax, &ebx, &ecx, &edx) != 0 && (ecx & bit_PCLMUL) != 0 && (ecx & bit_SSSE3) != 0;
}

/// PCLMULQDQ (multiplication without carries, of 64-bit polynomials) with SSSE3's byte shuffle.
inline const bool has_carryless_multiply = detect_carryless_multiply();

} // namespace Vornelt::Processor
