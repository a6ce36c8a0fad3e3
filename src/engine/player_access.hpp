// What the network game reads of the player table: the player at an index and the local player.
#pragma once

#include <vornelt/engine/network_game.hpp>
#include <vornelt/engine/types.hpp>

namespace Vornelt::Engine {

/// The player table's element at `index`, or null when the index is not below the table's bound.
Player *player_at_index(std::uint32_t index) noexcept;

/// The local player's handle (all bits set when there is none).
ResourceHandle local_player_handle() noexcept;

/// The local player, or null when its handle names no live player.
Player *local_player() noexcept;

} // namespace Vornelt::Engine
