// The map headers of both layouts, checked on their own bytes. No Windows headers: a header read from a
// map file is checked the same way as the one the game keeps.
#include <vornelt/engine/map.hpp>

#include <cstddef>

namespace Vornelt::Engine {

static_assert(offsetof(MapHeader, tag_data_offset) == 0x10 && offsetof(MapHeader, name) == 0x20 &&
              offsetof(MapHeader, build) == 0x40 && offsetof(MapHeader, game_type) == 0x60 &&
              offsetof(MapHeader, crc32) == 0x64 && offsetof(MapHeader, foot) == 0x7FC);
static_assert(offsetof(MapHeaderDemo, game_type) == 0x002 && offsetof(MapHeaderDemo, head) == 0x2C0 &&
              offsetof(MapHeaderDemo, tag_data_size) == 0x2C4 && offsetof(MapHeaderDemo, build) == 0x2C8 &&
              offsetof(MapHeaderDemo, engine_type) == 0x588 && offsetof(MapHeaderDemo, name) == 0x58C &&
              offsetof(MapHeaderDemo, crc32) == 0x5B0 && offsetof(MapHeaderDemo, file_size) == 0x5E8 &&
              offsetof(MapHeaderDemo, tag_data_offset) == 0x5EC && offsetof(MapHeaderDemo, foot) == 0x5F0);

bool MapHeader::is_valid() const noexcept {
    return head == head_mark && foot == foot_mark;
}

bool MapHeaderDemo::is_valid() const noexcept {
    if(engine_type == CACHE_FILE_DEMO) {
        return head == demo_head_mark && foot == demo_foot_mark;
    }
    return head == MapHeader::head_mark && foot == MapHeader::foot_mark;
}

} // namespace Vornelt::Engine
