// The game's player table and the local player.
#include <cstring>

#include <vornelt/engine/game_state.hpp>
#include <vornelt/engine/network_game.hpp>

#include "engine/signature_access.hpp"

namespace Vornelt::Engine {

namespace {

// Null for as long as the game's pointer is null; PointedValue reads it again at each call until
// it is set.
PlayerTable *player_table() noexcept {
    static PointedValue table("player_table_address");
    return reinterpret_cast<PlayerTable *>(table.get());
}

constexpr std::uint16_t free_player_id = 0xFFFF;

} // namespace

PlayerTable &get_player_table() noexcept {
    // A reference taken while the game has no table stays on this one, even after the game makes
    // its own.
    static PlayerTable empty{};
    PlayerTable *table = player_table();
    return table != nullptr ? *table : empty;
}

Player *PlayerTable::get_player(ResourceHandle handle) const noexcept {
    if(handle.is_none() || handle.index() >= element_bound || first_element == nullptr) {
        return nullptr;
    }
    Player &player = first_element[handle.index()];
    // An element that now holds another player has another id, so an outdated handle gives null.
    return player.player_id == handle.id() ? &player : nullptr;
}

// Reads nothing of this table: the server's slot gives an index, which is looked up in the game's
// own table.
Player *PlayerTable::get_player_by_rcon_handle(std::uint32_t slot) const noexcept {
    if(slot >= 16) {
        return nullptr;
    }
    NetworkGameServerInfo *server = network_game_get_server();
    if(server == nullptr) {
        return nullptr;
    }
    Player *player = server->players[slot].get_player();
    // The slot's lookup checks bounds but no id, so a free element is refused here.
    return player != nullptr && player->player_id != free_player_id ? player : nullptr;
}

Player *PlayerTable::get_client_player() const noexcept {
    return get_player(get_client_player_handle());
}

ResourceHandle get_client_player_handle() noexcept {
    static PointedValue local_player("player_handle_address");
    const std::byte *address = local_player.get();
    ResourceHandle handle{ResourceHandle::none};
    if(address != nullptr) {
        // Copied as bytes, which asks no alignment of the address.
        std::memcpy(&handle.handle, address + 4, sizeof(handle.handle));
    }
    return handle;
}

ResourceHandle Player::get_handle() const noexcept {
    const PlayerTable *table = player_table();
    if(table == nullptr || table->first_element == nullptr) {
        return ResourceHandle{ResourceHandle::none};
    }
    // Holds only for an element of the game's table: a copy of a Player elsewhere would give a
    // meaningless index.
    auto distance = reinterpret_cast<std::uintptr_t>(this) - reinterpret_cast<std::uintptr_t>(table->first_element);
    auto index = static_cast<std::uint32_t>(distance / sizeof(Player));
    // Id in the high half, index in the low: id 0xEC70 at index 3 gives 0xEC700003.
    return ResourceHandle{static_cast<std::uint32_t>(player_id) << 16 | (index & 0xFFFF)};
}

Player *NetworkGameServerPlayer::get_player() const noexcept {
    const PlayerTable *table = player_table();
    if(table == nullptr || player_index >= table->element_bound || table->first_element == nullptr) {
        return nullptr;
    }
    return &table->first_element[player_index];
}

} // namespace Vornelt::Engine
