// What the game offers the sibling mod Drovane, and what Drovane's library (drovane.dll) exports for
// the game to call: the same C interface on both sides.
#pragma once

#include <cstdint>

extern "C" {

struct DrovaneHost {
    /// Prints one line on the game's console in a colour (each part 0 to 1).
    void (*console_print)(const char *text, float alpha, float red, float green, float blue);
    /// Runs a line in the game's console as if typed there.
    void (*execute_console_line)(const char *line);
    /// The game's tick count.
    std::uint32_t (*tick_count)();
    /// The game directory; Drovane's scripts lie in its folder drovane\scripts.
    const wchar_t *game_directory;
    /// Calls a function (cdecl or stdcall, of 4-byte arguments) as the game enters code that may reach the
    /// framework: the `count` words at `arguments` as its arguments, the stack at the next of the four
    /// alignments of `turn` (a count that the caller keeps, 0 at first); what it returned in EAX.
    std::uint32_t (*enter_rotated)(std::uint32_t *turn, const void *function, const std::uint32_t *arguments,
                                   std::uint32_t count);
};

/// Starts Drovane: runs its scripts. The host must outlive Drovane.
typedef void (*DrovaneStart)(const DrovaneHost *host);
/// After each game tick.
typedef void (*DrovaneGameTick)();
/// After the game has loaded a map.
typedef void (*DrovaneMapLoaded)(const char *map_name);
/// When the game ends: closes the scripts' states.
typedef void (*DrovaneStop)();
}
