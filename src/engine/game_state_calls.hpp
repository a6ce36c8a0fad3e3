// The hand-written stubs through which the framework calls the game's object and unit scripting
// functions (game_state_asm.S, unit_scripting_asm.S), each with the registers and stack the game expects.
#pragma once

#include <cstddef>
#include <cstdint>

#include <vornelt/api.hpp>

/// The game's creation query: fills the 1024-byte creation record for an object of a tag.
VORNELT_C_API void create_object_query_asm(std::uint32_t tag, std::uint32_t parent, std::byte *record);

/// The game's creation of the object of a filled creation record; the new object's handle, 0xFFFFFFFF
/// when none was made (or the signature is absent).
VORNELT_C_API std::uint32_t create_object_asm(std::byte *record, std::uint32_t network_flag);

/// The game's deletion of an object, by its handle or index.
VORNELT_C_API void delete_object_asm(std::uint32_t handle_or_index);

/// The game's damage of an object as an 80-byte damage record gives it; keeps the flags and registers.
VORNELT_C_API void apply_damage_asm(std::byte *damage_record, std::uint32_t object);

/// The game's scripting function that seats a unit in a vehicle's seat of that label.
VORNELT_C_API void unit_scripting_enter_vehicle_asm(std::uint32_t unit, std::uint32_t vehicle, const char *label);

/// The game's scripting function that takes a unit out of its vehicle.
VORNELT_C_API void unit_scripting_exit_vehicle_asm(std::uint32_t unit);
