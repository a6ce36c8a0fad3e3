// Which of their two paths the sound decoders take: the vector path, with what the processor has beyond
// i686 (SSE2 for the samples of Ogg Vorbis and Xbox ADPCM, carry-less multiplication for the checksums
// of Ogg pages), or the plain i686 path beside it, which gives the same result. Both stay selectable,
// so that tests and benchmarks run each of them on one machine; a processor without what a vector path
// needs always takes the plain one there.
#pragma once

#include <atomic>

#include "core/processor_features.hpp"

namespace Gantrel {

namespace SoundDecodingPaths {

inline std::atomic<bool> vector_selected{true};

} // namespace SoundDecodingPaths

/// Selects the vector paths (each taken only where the processor has what it needs) or the plain ones,
/// for the decodes and checksums that begin from now on.
inline void select_sound_decoding_vector_paths(bool vector) noexcept {
    SoundDecodingPaths::vector_selected.store(vector, std::memory_order_relaxed);
}

/// Whether the sound decoders and the 24-bit interleave take their SSE2 paths now. Read once for each
/// call of a decoder's loop.
inline bool sound_decoding_uses_sse2() noexcept {
    return Vornelt::Processor::has_sse2 && SoundDecodingPaths::vector_selected.load(std::memory_order_relaxed);
}

/// Whether the checksums of Ogg pages are worked out without carries now.
inline bool sound_decoding_uses_carryless_multiply() noexcept {
    return Vornelt::Processor::has_carryless_multiply &&
           SoundDecodingPaths::vector_selected.load(std::memory_order_relaxed);
}

} // namespace Gantrel
