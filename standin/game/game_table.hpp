// The header that the game's tables share (game_asm.inc's `game_table` lays it out): a name, the bound of
// the indices in use at 0x2E and the first element at 0x34. An element's handle is its id in the high 16
// bits and its index in the low 16.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Standin {

struct GameTable {
    char name[32];
    std::uint8_t unread_20[0x2E - 32];
    std::uint16_t element_bound;
    std::uint8_t unread_30[4];
    void *first_element;
};
static_assert(offsetof(GameTable, element_bound) == 0x2E && offsetof(GameTable, first_element) == 0x34);

} // namespace Standin
