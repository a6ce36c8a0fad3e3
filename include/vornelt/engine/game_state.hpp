// The game's live state: its object table with object creation, deletion and damage, its player table
// with the local player, its other state tables, the pause flag and the camera. The records behind the
// pointers (objects of every kind, players, the camera data) are the game's own, generated from the
// engine record definitions.
#pragma once

#include <cstddef>
#include <cstdint>

#include "../api.hpp"
#include "types.hpp"

namespace Vornelt::Engine {

/// The header that the game's tables share; the other bytes of the header are not used.
template <typename Element>
struct GameTable {
    std::uint8_t unread_00[0x2E];

    /// Indices below it are valid.
    std::uint16_t element_bound;

    std::uint8_t unread_30[4];

    Element *first_element;
};

static_assert(offsetof(GameTable<void>, element_bound) == 0x2E);
static_assert(offsetof(GameTable<void>, first_element) == 0x34);

/// An element of the object table.
struct ObjectTableElement {
    std::uint16_t id;
    std::uint8_t unread_02[6];
    BaseObject *object;
};
static_assert(sizeof(ObjectTableElement) == 12);

/// The game's object table.
struct ObjectTable : GameTable<ObjectTableElement> {
    /// The object of a handle: null unless its index is below the bound and the element's id equals the
    /// handle's id.
    VORNELT_API BaseObject *get_object(const ResourceHandle &handle) const noexcept;

    /// The object at an index: null unless the index is below the bound; the id is not compared.
    VORNELT_API BaseObject *get_object(std::uint32_t index) const noexcept;

    /// Creates an object of a loaded tag through the game, at `position`, attached to `parent` (none:
    /// 0xFFFFFFFF). The new object's handle as the game gives it: 0xFFFFFFFF when it made none.
    VORNELT_API ResourceHandle create_object(const ResourceHandle &tag_handle, Point3D position,
                                             const ResourceHandle &parent);

    /// Deletes an object through the game; the value is passed on unchecked.
    VORNELT_API void delete_object(const ResourceHandle &handle);
    VORNELT_API void delete_object(std::uint32_t index);
};

/// The game's player table; its elements are 512-byte `Player` records.
struct PlayerTable : GameTable<Player> {
    /// The player of a handle: null for 0xFFFFFFFF (the table is not read), for an index not below the
    /// bound and when the player's id differs from the handle's.
    VORNELT_API Player *get_player(ResourceHandle handle) const noexcept;

    /// The player in a slot (0 to 15) of the network game's server information: null for a slot above 15,
    /// when there is no server information, when the slot holds no player of the table, and when that
    /// player's id is 0xFFFF.
    VORNELT_API Player *get_player_by_rcon_handle(std::uint32_t slot) const noexcept;

    /// The local player, or null when there is none.
    VORNELT_API Player *get_client_player() const noexcept;
};

/// The game's object table. While the game has none, an empty table (no object is found in it, objects
/// are still created and deleted through the game), and the game's table is looked for again at the
/// next call.
VORNELT_API ObjectTable &get_object_table() noexcept;

/// The game's player table; while the game has none, an empty table, as above.
VORNELT_API PlayerTable &get_player_table() noexcept;

/// Damages an object through the game with a damage effect tag, scaled by `multiplier`, as caused by a
/// player and an object (none: 0xFFFFFFFF).
VORNELT_API void apply_damage(ResourceHandle object, ResourceHandle damage_effect, float multiplier,
                              ResourceHandle causing_player, ResourceHandle causing_object);

/// The handle of the local player; 0xFFFFFFFF while the game keeps none.
VORNELT_API ResourceHandle get_client_player_handle() noexcept;

/// The addresses of the game's other state tables (their elements are not laid out here); null while the
/// game has none. The decal, effect and particle tables are the client's: null on the dedicated server.
VORNELT_API void *get_antenna_table() noexcept;
VORNELT_API void *get_decal_table() noexcept;
VORNELT_API void *get_effect_table() noexcept;
VORNELT_API void *get_flag_table() noexcept;
VORNELT_API void *get_light_table() noexcept;
VORNELT_API void *get_particle_table() noexcept;

/// Whether the game is paused; always false on the dedicated server.
VORNELT_API bool game_paused() noexcept;

/// The camera's mode.
VORNELT_API CameraType get_camera_type() noexcept;

/// The game's live camera record; a record of its own that the game never reads when the camera's
/// signature is missing.
VORNELT_API CameraData &get_camera_data() noexcept;

} // namespace Vornelt::Engine
