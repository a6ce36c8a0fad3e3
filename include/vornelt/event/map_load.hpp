// The map load event: raised before and after the game client loads a map.
#pragma once

#include <string>
#include <utility>

#include "event.hpp"

namespace Vornelt::Event {

struct MapLoadEventArgs {
    /// A copy of the name that the game passes to its map loading routine, whole: it may be a path such as
    /// `levels\ui\ui` (at most 259 characters are read, as many as the game's paths hold).
    std::string map_name;
};

/// Not cancellable. While the loading screen is on, it is raised on the map loading worker thread.
class MapLoadEvent final : public EventData<MapLoadEvent> {
public:
    MapLoadEventArgs args;

    MapLoadEvent(EventTime time, MapLoadEventArgs args) : EventData(time), args(std::move(args)) {}

    bool cancellable() const override { return false; }
};

} // namespace Vornelt::Event

VORNELT_DECLARE_EVENT_TYPE(MapLoadEvent)
