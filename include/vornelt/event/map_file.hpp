// The map file events: the game opening a map file, and each read of map data from it.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <utility>

#include "event.hpp"

namespace Vornelt::Event {

/// Both are copies, whole (at most 259 characters each, as many as the game's paths hold): nothing flows back
/// into the game.
struct MapFileLoadEventArgs {
    std::string map_name;
    std::string map_path;
};

/// Raised "before" only, when the game is about to open a map file; not cancellable.
class MapFileLoadEvent final : public EventData<MapFileLoadEvent> {
public:
    MapFileLoadEventArgs args;

    MapFileLoadEvent(EventTime time, MapFileLoadEventArgs args) : EventData(time), args(std::move(args)) {}

    bool cancellable() const override { return false; }
};

/// The read as the game issues it. Only `size`, and only from the "before" event, flows back: the
/// game then reads that many bytes.
struct MapFileDataReadEventArgs {
    HANDLE file_handle;
    void *output_buffer;
    std::uint32_t size;

    /// The read's overlapped record; its `Offset` holds the low 32 bits of the file position.
    OVERLAPPED *overlapped;
};

/// Raised around each read of map file data; not cancellable.
class MapFileDataReadEvent final : public EventData<MapFileDataReadEvent> {
public:
    MapFileDataReadEventArgs args;

    MapFileDataReadEvent(EventTime time, MapFileDataReadEventArgs args) noexcept : EventData(time), args(args) {}

    bool cancellable() const override { return false; }
};

} // namespace Vornelt::Event

VORNELT_DECLARE_EVENT_TYPE(MapFileLoadEvent)
VORNELT_DECLARE_EVENT_TYPE(MapFileDataReadEvent)
