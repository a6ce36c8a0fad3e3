// Which of their two paths the sound decoders take: the SSE2 path, where the processor has SSE2, or
// the plain i686 path beside it, which gives the same samples. Both stay selectable, so that tests and
// benchmarks run each of them on one machine; a processor without SSE2 always takes the plain path.
#pragma once

#include <atomic>

#include "core/processor_features.hpp"

namespace Gantrel {

namespace SoundDecodingPaths {

inline std::atomic<bool> sse2_selected{Vornelt::Processor::has_sse2};

} // namespace SoundDecodingPaths

/// Whether the sound decoders and the 24-bit interleave take their SSE2 paths now. Read once for each
/// call of a decoder's loop.
inline bool sound_decoding_uses_sse2() noexcept {
    return SoundDecodingPaths::sse2_selected.load(std::memory_order_relaxed);
}

/// Selects the SSE2 paths (taken only where the processor has SSE2) or the plain ones, for the decodes
/// that begin from now on.
inline void select_sound_decoding_sse2(bool sse2) noexcept {
    SoundDecodingPaths::sse2_selected.store(sse2 && Vornelt::Processor::has_sse2, std::memory_order_relaxed);
}

} // namespace Gantrel
