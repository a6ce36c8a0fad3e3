// The map file events, on both sides: the game about to open a map file, and each read of map data
// that the game issues from its two map data read calls, whose byte count a "before" listener may
// change.
#include "event/map_file_events.hpp"

#include <functional>
#include <stdexcept>
#include <string>

#include <vornelt/event/map_file.hpp>
#include <vornelt/log_safe_text.hpp>
#include <vornelt/logger.hpp>
#include <vornelt/memory/code_write.hpp>
#include <vornelt/memory/hook.hpp>

#include "core/side.hpp"
#include "engine/tag_data/tag_data_spaces.hpp"
#include "event/debug_toggle.hpp"
#include "event/game_dispatch.hpp"
#include "event/game_text.hpp"
#include "event/installer.hpp"

namespace Vornelt::Event {

namespace {

// When another mod's jump stands at the map file load site, the hook lies this far into its patch.
constexpr std::ptrdiff_t other_mod_hook_distance = 14;

// The name and path reach this listener as the event's own copies of game text, so both go through
// log_safe_text before they are written to the log.
void log_map_file_load_event(const MapFileLoadEvent &event) {
    logger.debug.logger_stream_print_formatted(
        "Map file load event ({}): map name: {}, map path: {}", event_time_to_string(event.time),
        TextEncoding::log_safe_text(event.args.map_name), TextEncoding::log_safe_text(event.args.map_path));
}

void log_map_file_data_read_event(const MapFileDataReadEvent &event) {
    const MapFileDataReadEventArgs &args = event.args;
    // The read's file position rather than its record's address; a read without a record has none.
    const DWORD offset = args.overlapped != nullptr ? args.overlapped->Offset : 0;
    // The handle and the buffer are printed as plain integers. For a "before" event the size is
    // the count at the moment this listener runs; a listener called later can still change it.
    logger.debug.logger_stream_print_formatted(
        "Map file data read event ({}): file handle: {}, output buffer: {}, size: {}, overlapped: {}",
        event_time_to_string(event.time), reinterpret_cast<std::uintptr_t>(args.file_handle),
        reinterpret_cast<std::uintptr_t>(args.output_buffer), args.size, offset);
}

// Constexpr because the alias below passes the definition as a template argument, which has to be
// a constant expression.
constexpr DebugToggleDefinition<MapFileLoadEvent> map_file_load_toggle{
    "debug_map_file_load_event", "Sets whenever to log map file load event.", "debug_map_file_load_event",
    EVENT_PRIORITY_DEFAULT, log_map_file_load_event};
using MapFileLoadToggle = DebugToggle<MapFileLoadEvent, map_file_load_toggle>;

constexpr DebugToggleDefinition<MapFileDataReadEvent> map_file_data_read_toggle{
    "debug_map_file_data_read_event", "Sets whenever to log map data read event", "debug_map_file_data_read_event",
    EVENT_PRIORITY_HIGHEST, log_map_file_data_read_event};
using MapFileDataReadToggle = DebugToggle<MapFileDataReadEvent, map_file_data_read_toggle>;

void hook_map_file_load(std::byte *site) {
    if(Memory::already_hooked(site)) {
        // For example, when the other mod's jump leads to 0x10001000, the hook goes to 0x1000100E
        // and the bytes at the game's own site stay as that mod left them.
        site = follow_call_or_jump(site) + other_mod_hook_distance;
    }
    // The stub has to match the build: the wrong one would read other stack slots and hand the
    // dispatcher pointers that are not the path and the name.
    void (*stub)() = get_vornelt_side() == side_client ? map_file_load_client_hook_asm : map_file_load_server_hook_asm;
    // The empty "after" function is why this event has no "after" time.
    Memory::hook_function(site, Memory::HookBeforeFunction(std::function<void()>(stub)), std::nullopt,
                          cave_keeps_registers);
}

// Shared by both times of the read event. Listeners work on the event's own arguments, so the
// count is returned from there: 4096 comes back as 4096 if nobody touches it, as 2048 if a
// listener sets that.
std::uint32_t raise_map_file_data_read(EventTime time, const MapFileDataReadEventArgs &args) noexcept {
    MapFileDataReadEvent event(time, args);
    // The dispatch result, which cancellable events return to their stubs, is dropped: a listener
    // influences the read through its size alone.
    dispatch_in_game_hook(VORNELT_LISTENER_FAILURE("map file data read"), event);
    return event.args.size;
}

} // namespace

bool debug_map_file_load_event(int argument_count, const char **arguments) {
    return MapFileLoadToggle::command(argument_count, arguments);
}

bool debug_map_file_data_read_event(int argument_count, const char **arguments) {
    return MapFileDataReadToggle::command(argument_count, arguments);
}

template <>
void EventHandler<MapFileLoadEvent>::init() {
    static bool installed = false;
    if(!install_once(installed)) {
        return;
    }
    // A shared row: start-up's search has required it.
    try {
        // Lookup and hooking share one try block, so a runtime error from either is logged and
        // start-up goes on.
        hook_map_file_load(required_location("map_load_path", "Could not find signature for map file load event"));
    }
    catch(const std::runtime_error &error) {
        logger.error.logger_stream_print_formatted("failed to initialize map loading event: {}", error.what());
    }
    // Reached after a logged failure too, so the command exists even when the hook does not.
    MapFileLoadToggle::register_command();
}

template <>
void EventHandler<MapFileDataReadEvent>::init() {
    static bool installed = false;
    if(!install_once(installed)) {
        return;
    }
    constexpr const char *missing = "Could not find signatures for map file data read event";
    // Both sites are looked up before either is patched, and outside the try block: a lookup that
    // throws leaves the game's code untouched and its message without the prefix added below.
    std::byte *const first = required_location("read_map_file_data_call_1", missing);
    std::byte *const second = required_location("read_map_file_data_call_2", missing);
    try {
        for(std::byte *site : {first, second}) {
            Memory::hook_function(site,
                                  Memory::HookBeforeFunction(std::function<void()>(map_file_data_read_event_before)),
                                  std::function<void()>(map_file_data_read_event_after), cave_keeps_registers);
        }
    }
    catch(const std::runtime_error &error) {
        // Unlike the load event, a failed hook is passed on to the caller and the command is not
        // registered. If the second site fails, the first stays hooked.
        throw std::runtime_error(std::string("Could not hook map file data read event: ") + error.what());
    }
    MapFileDataReadToggle::register_command();
}

} // namespace Vornelt::Event

using namespace Vornelt::Event;

int dispatch_map_file_load_event_before(const char *map_path, const char *map_name) noexcept {
    // The string copies can throw, and an exception leaving this noexcept function would end the
    // process, so they are made inside the guarded call.
    run_in_game_hook(VORNELT_LISTENER_FAILURE("map file load"), [=] {
        if(map_path == nullptr || map_name == nullptr) {
            Vornelt::logger.debug.logger_stream_print_line(
                "dispatch_map_file_load_event_before: map_path or map_name is null");
            // Leaves the lambda only; the new tag data generation still begins below.
            return;
        }
        // The event takes the name first and the path second, the reverse of this function's
        // parameters.
        MapFileLoadEvent event(EVENT_TIME_BEFORE, {bounded_text(map_name, map_name_length_limit),
                                                   bounded_text(map_path, map_path_length_limit)});
        EventHandler<MapFileLoadEvent>::dispatch(event);
    });
    // The game reads the map over the tag data of the last one (the dedicated server has no map load
    // event): what was read out of that belongs to it.
    Vornelt::Engine::begin_tag_data_generation();
    return 0;
}

// `size` must point to a writable count: it is read and written without a null check.
std::uint32_t dispatch_map_file_data_read_event_before(HANDLE file_handle, void *output_buffer, std::uint32_t *size,
                                                       OVERLAPPED *overlapped) noexcept {
    *size = raise_map_file_data_read(EVENT_TIME_BEFORE, {file_handle, output_buffer, *size, overlapped});
    return *size;
}

void dispatch_map_file_data_read_event_after(HANDLE file_handle, void *output_buffer, std::uint32_t size,
                                             OVERLAPPED *overlapped) noexcept {
    // The size came by value and the result is ignored, so a change made by an "after" listener
    // goes nowhere.
    raise_map_file_data_read(EVENT_TIME_AFTER, {file_handle, output_buffer, size, overlapped});
}
