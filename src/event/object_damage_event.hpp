// The object damage event's raising functions, its override stub and its debug toggle.
#pragma once

#include <cstddef>

#include <vornelt/api.hpp>
#include <vornelt/engine/types.hpp>

/// The game's damage routine, taken over just behind its first instruction: the stub raises "before",
/// calls the routine unless the event was cancelled, and raises "after".
VORNELT_C_API void object_damage_event();

/// Where the override continues the game's routine (its instructions after the first one, relocated,
/// and the way back into it); filled at installation.
VORNELT_C_API void *object_damage_function_address;

/// Raise the object damage event for the damaged object's handle at `object` and the game's damage
/// record at `damage_record`: with the time "before", returning whether it was cancelled, and with the
/// time "after".
VORNELT_C_API bool dispatch_object_damage_event_before(const Vornelt::Engine::ResourceHandle *object,
                                                       const std::byte *damage_record) noexcept;
VORNELT_C_API void dispatch_object_damage_event_after(const Vornelt::Engine::ResourceHandle *object,
                                                      const std::byte *damage_record) noexcept;

namespace Vornelt::Event {

/// `debug_object_damage_event [enable]`: logs every object damage event while it is on.
bool debug_object_damage_event(int argument_count, const char **arguments);

} // namespace Vornelt::Event
