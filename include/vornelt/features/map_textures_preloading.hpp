// Preloading of map textures: with "preload_map_textures.enable" true in the main settings, every
// bitmap of a map file larger than 384 MiB is loaded into video memory right after the map has loaded
// (the map load event's "after", on the thread that loads the map), instead of when it is first drawn.
#pragma once

#include "../api.hpp"
#include "../event/tick.hpp"

namespace Vornelt::Features {

/// The one-shot tick listener that reads the settings on the first tick.
VORNELT_API extern Event::EventListenerHandle<Event::TickEvent> map_textures_preloading_listener;

} // namespace Vornelt::Features
