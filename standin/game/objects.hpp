// The game's objects, players and camera as C++ sees them: the C++ side of object_code.S, and what the
// scenario drives.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace Standin {

inline constexpr std::uint32_t no_handle = 0xFFFFFFFF;

/// The game's own creation of an object of a tag, as its scripts create them: the new object's handle, or
/// no_handle when none was made (the reason is in the transcript).
std::uint32_t game_create_object(std::uint32_t tag, float x, float y, float z, std::uint32_t parent);

/// The game's deletion of an object by its handle, or by a bare index (an id of 0).
void game_delete_object(std::uint32_t handle_or_index);

/// Adds a player of that name controlling `object` (no_handle for none); the first player added is the
/// local player. The player's handle, or no_handle when the player table is full.
std::uint32_t game_spawn_player(const std::string &name, std::uint32_t object);

/// Adds a player of that name who plays on another machine: never the local player.
std::uint32_t game_spawn_remote_player(const std::string &name);

/// The handle of the loaded map's tag of that class and path, found by the game's tag lookup.
std::optional<std::uint32_t> game_find_tag(std::uint32_t tag_class, const std::string &path);

/// The game damages an object with a damage effect tag, as its shots and explosions do: its damage
/// routine gets a record of the effect, the multiplier, the causing object (no_handle for none) and the
/// player controlling that object.
void game_damage_object(std::uint32_t object, std::uint32_t damage_effect, float multiplier,
                        std::uint32_t causer_object);

/// Moves the camera to a position; its orientation and field of view stay.
void game_move_camera(float x, float y, float z);

/// Sets the camera mode (0 first person, 1 vehicle, 2 cinematic, 3 debug).
void game_set_camera_type(std::uint16_t type);

/// Pauses or resumes the game (client only).
void game_set_paused(bool paused);

/// Writes every object of the object table into the transcript, one a line.
void game_list_objects();

} // namespace Standin
