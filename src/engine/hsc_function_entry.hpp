// One entry of the game's console command list, laid out as it lies in the game's memory.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Vornelt::Engine {

struct HscFunctionEntry {
    std::uint16_t return_type;
    std::uint16_t unused_2;
    const char *name;
    std::uint8_t unused_8[8]; ///< the game's own; 0 in the framework's entries
    const char *help;
    const char *parameters;   ///< null when the command takes none
    std::uint16_t game_field; ///< a field of the game's that the framework sets, and does not read
    std::uint16_t unused_26;
};
static_assert(sizeof(HscFunctionEntry) == 28);
static_assert(offsetof(HscFunctionEntry, name) == 4);
static_assert(offsetof(HscFunctionEntry, help) == 16);
static_assert(offsetof(HscFunctionEntry, parameters) == 20);
static_assert(offsetof(HscFunctionEntry, game_field) == 24);

} // namespace Vornelt::Engine
