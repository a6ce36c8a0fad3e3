/*
 * Finds players in the game's table, by index or through the local player's handle. The local
 * player is reached in steps: its handle is read, the index part selects an element, and the
 * element's id must then equal the handle's id.
 */
#include "engine/player_access.hpp"

#include <cstring>

#include "engine/signature_access.hpp"

namespace Vornelt::Engine {

namespace {

// The game's player table: the element bound at 0x2E, the first element's address at 0x34; 512-byte
// elements, each with its id at 0.
constexpr std::size_t table_bound = 0x2E;
constexpr std::size_t table_first_element = 0x34;
constexpr std::size_t player_size = 512;

template <typename T>
T read_value(const std::byte *address) noexcept {
    T value;
    std::memcpy(&value, address, sizeof(value));
    return value;
}

const std::byte *player_table() noexcept {
    static const std::byte *table = nullptr;
    // A null address is not kept: the lookup is repeated on each call until it succeeds.
    if(table == nullptr) {
        table = pointed_value(Memory::get_signature("player_table_address"));
    }
    return table;
}

} // namespace

Player *player_at_index(std::uint32_t index) noexcept {
    const std::byte *table = player_table();
    if(table == nullptr || index >= read_value<std::uint16_t>(table + table_bound)) {
        return nullptr;
    }
    // Read anew on each call, after the bound check; index 3 then lies 1536 bytes past this
    // address.
    std::byte *first = read_address(table + table_first_element);
    return first != nullptr ? reinterpret_cast<Player *>(first + index * player_size) : nullptr;
}

ResourceHandle local_player_handle() noexcept {
    // Unlike the table's address, this one is kept from the first call even when null.
    static const std::byte *local = pointed_value(Memory::get_signature("player_handle_address"));
    return local != nullptr ? read_value<ResourceHandle>(local + 4) : ResourceHandle{ResourceHandle::none};
}

Player *local_player() noexcept {
    ResourceHandle handle = local_player_handle();
    if(handle.is_none()) {
        return nullptr;
    }
    Player *player = player_at_index(handle.index());
    // An element can be reused by another player, so a differing id means the handle is out of
    // date.
    if(player == nullptr || read_value<std::uint16_t>(reinterpret_cast<const std::byte *>(player)) != handle.id()) {
        return nullptr;
    }
    return player;
}

} // namespace Vornelt::Engine
