// The map load event's raising functions and hook stubs.
#pragma once

#include <vornelt/api.hpp>

/// Raises the map load event "before", with the name that the game hands its map loading routine;
/// the name is kept as the last map name. The loading screen's map loading worker calls it ahead of
/// the game's routine, the hook's stub when the loading screen is off.
VORNELT_C_API void dispatch_map_load_event_before(const char *map_name) noexcept;

/// Raises the map load event "after", with the last map name (empty when no "before" came since the
/// library was loaded). A caller that needs the routine's result keeps it across this call.
VORNELT_C_API void dispatch_map_load_event_after() noexcept;

/// Hook stubs (hand-written), the "before" and "after" calls of the caves at the game's two calls of
/// its map loading routine. The caves save the flags and every register around them, so the routine's
/// success flag in AL survives the "after" dispatch. The "before" stub passes EAX, the map's name.
VORNELT_C_API void map_load_before_event();
VORNELT_C_API void map_load_after_event();

namespace Vornelt::Event {

/// Whether the main settings turn the loading screen off: "loading_screen.enable" present and false.
/// A value that is not a boolean counts as absent, and so does a settings file that cannot be read.
bool loading_screen_disabled_in_settings() noexcept;

/// `debug_map_load_event [enable]`: logs every map load event while it is on.
bool debug_map_load_event(int argument_count, const char **arguments);

} // namespace Vornelt::Event
