// The game's object table and its object creation, deletion and damage.
#include <array>
#include <cstring>

#include <vornelt/engine/game_state.hpp>
#include <vornelt/engine/network_game.hpp>

#include "engine/game_state_calls.hpp"
#include "engine/signature_access.hpp"

namespace Vornelt::Engine {

namespace {

// Writes as many bytes as T has, so the argument's type decides the width of the field; `memcpy`
// needs no alignment of the offset.
template <typename T>
void put(std::byte *record, std::size_t offset, T value) noexcept {
    std::memcpy(record + offset, &value, sizeof(value));
}

} // namespace

// The table's address is asked for on each call. While there is none, a static empty table is
// returned, so the reference is always valid.
ObjectTable &get_object_table() noexcept {
    static PointedValue table("object_table_address");
    static ObjectTable empty{};
    std::byte *address = table.get();
    return address != nullptr ? *reinterpret_cast<ObjectTable *>(address) : empty;
}

// The id must match as well as the index: once element 5 has been given to another object with a
// new id, an old handle to index 5 gives null.
BaseObject *ObjectTable::get_object(const ResourceHandle &handle) const noexcept {
    if(handle.index() >= element_bound || first_element == nullptr) {
        return nullptr;
    }
    const ObjectTableElement &element = first_element[handle.index()];
    return element.id == handle.id() ? element.object : nullptr;
}

// Without an id to compare, this gives whatever object the element holds now, which may be null.
BaseObject *ObjectTable::get_object(std::uint32_t index) const noexcept {
    if(index >= element_bound || first_element == nullptr) {
        return nullptr;
    }
    return first_element[index].object;
}

ResourceHandle ObjectTable::create_object(const ResourceHandle &tag_handle, Point3D position,
                                          const ResourceHandle &parent) {
    alignas(4) std::array<std::byte, 1024> record{};
    create_object_query_asm(tag_handle.handle, parent.handle, record.data());
    // These fields are written after the query, which fills the record and could overwrite them if
    // it ran later.
    put<std::uint32_t>(record.data(), 0x08, 0xFFFFFFFF);
    put(record.data(), 0x18, position.x);
    put(record.data(), 0x1C, position.y);
    put(record.data(), 0x20, position.z);
    // The game's network flag for an object made by the host of a local game, and for any other.
    std::uint32_t network_flag = network_game_get_server_type() == NETWORK_GAME_SERVER_LOCAL ? 0 : 3;
    // A failed creation comes back as a handle of 0xFFFFFFFF, not as an exception, so callers must
    // test it.
    return ResourceHandle{create_object_asm(record.data(), network_flag)};
}

void ObjectTable::delete_object(const ResourceHandle &handle) {
    delete_object_asm(handle.handle);
}

void ObjectTable::delete_object(std::uint32_t index) {
    delete_object_asm(index);
}

void apply_damage(ResourceHandle object, ResourceHandle damage_effect, float multiplier, ResourceHandle causing_player,
                  ResourceHandle causing_object) {
    alignas(4) std::array<std::byte, 80> record{};
    put(record.data(), 0x00, damage_effect.handle);
    put(record.data(), 0x08, causing_player.handle);
    put(record.data(), 0x0C, causing_object.handle);
    // Sets the low 16 bits and clears the high 16; the explicit type keeps the write at four
    // bytes.
    put<std::uint32_t>(record.data(), 0x14, 0x0000FFFF);
    put<std::uint32_t>(record.data(), 0x1C, 0x0000FFFF);
    put<std::uint32_t>(record.data(), 0x20, 0x0000FFFF);
    // The F suffix matters: a double would write eight bytes and run into the multiplier's field
    // at 0x44.
    put(record.data(), 0x40, 1.0F);
    put(record.data(), 0x44, multiplier);
    apply_damage_asm(record.data(), object.handle);
}

} // namespace Vornelt::Engine
