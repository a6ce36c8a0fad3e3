// How the game enters code that may reach the framework: with the stack at each of the four alignments of
// a 4-byte aligned stack in turn (entries.S), each entry counted by the alignment it had. The game's code
// is built for 4-byte alignment, as the real game's is.
#pragma once

#include <array>
#include <cstdint>
#include <string>

extern "C" {
/// Calls `function` (cdecl or stdcall, of 4-byte arguments) with the `count` words at `arguments`, the
/// stack pointer at the call at the next alignment of `turn` (a count of its calls that the caller keeps,
/// 0 at first), and returns what the function returned in EAX. Counts the call by its alignment.
std::uint32_t standin_enter_rotated(std::uint32_t *turn, const void *function, const std::uint32_t *arguments,
                                    std::uint32_t count);

/// Writes the counts (`entries_by_alignment_line`) into a new file "entries-PROCESS-N.txt" of the folder
/// that the environment variable STANDIN_ENTRY_COUNTS names, if it names one. The game does it as it
/// ends in order; the game's module exports it for a process that ends otherwise (a test executable that
/// is a game ends without its static objects' destruction, tests/support/gtest_main.cpp).
__declspec(dllexport) void standin_write_entry_counts();
}

namespace Standin {

/// The alignments of the game's entries: the stack pointer at the call, that many bytes past a multiple
/// of 16 (0 is the alignment that a 16-byte aligned caller gives).
inline constexpr std::array<std::uint32_t, 4> stack_alignments = {0, 4, 8, 12};

/// How many entries the game has made at each alignment since it started, in the order of
/// `stack_alignments`.
std::array<std::uint32_t, 4> entries_by_alignment();

/// "game entries by stack alignment: 0: N, 4: N, 8: N, 12: N"
std::string entries_by_alignment_line();

/// Calls `function` through standin_enter_rotated with `words` (each a 4-byte value) as its arguments.
template <typename... Words>
std::uint32_t enter_rotated(std::uint32_t &turn, const void *function, Words... words) {
    const std::uint32_t arguments[] = {static_cast<std::uint32_t>(words)..., 0};
    return standin_enter_rotated(&turn, function, arguments, sizeof...(Words));
}

} // namespace Standin
