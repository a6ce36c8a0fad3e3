// The map load event: raised before and after the game client loads a map. The loading screen's
// worker raises it around the game's map loading; only with the loading screen turned off in the
// settings does the event hook the game's two calls of its map loading routine itself.
#include "event/map_load_event.hpp"

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>

#include <vornelt/config.hpp>
#include <vornelt/event/map_load.hpp>
#include <vornelt/log_safe_text.hpp>
#include <vornelt/logger.hpp>
#include <vornelt/memory/hook.hpp>
#include <vornelt/memory/signature.hpp>

#include "engine/tag_data/tag_data_spaces.hpp"
#include "event/debug_toggle.hpp"
#include "event/game_dispatch.hpp"
#include "event/game_text.hpp"
#include "event/installer.hpp"

namespace Vornelt::Event {

namespace {

// The name of the map being loaded, from its "before" to its "after". Both come from one thread,
// the loading screen's worker or the game's main thread.
std::string last_map_name;

void log_map_load_event(const MapLoadEvent &event) {
    logger.debug.logger_stream_print_formatted("Map load event ({}): map name: {}", event_time_to_string(event.time),
                                               TextEncoding::log_safe_text(event.args.map_name));
}

constexpr DebugToggleDefinition<MapLoadEvent> map_load_toggle{
    "debug_map_load_event", "Sets whenever to log map load event.", "debug_map_load_event", EVENT_PRIORITY_DEFAULT,
    log_map_load_event};
using MapLoadToggle = DebugToggle<MapLoadEvent, map_load_toggle>;

/// Hooks the game's two calls of its map loading routine; false when their signatures are missing
/// (on the dedicated server, whose search never reaches the client's rows). A hook that fails is
/// logged; a site hooked before it stays hooked.
bool install_map_load_hooks() {
    const Memory::Signature *multiplayer = Memory::get_signature("load_map_function_multiplayer_call");
    const Memory::Signature *singleplayer = Memory::get_signature("load_map_function_singleplayer_call");
    if(multiplayer == nullptr || singleplayer == nullptr) {
        logger.error.logger_stream_print_line("Failed to find map load event signatures");
        return false;
    }
    try {
        for(const Memory::Signature *site : {multiplayer, singleplayer}) {
            Memory::hook_function(site->data(),
                                  Memory::HookBeforeFunction(std::function<void()>(map_load_before_event)),
                                  std::function<void()>(map_load_after_event), cave_keeps_registers);
        }
    }
    catch(const std::runtime_error &error) {
        logger.error.logger_stream_print_formatted("failed to initialize map load event: {}", error.what());
    }
    return true;
}

void dispatch_map_load_event(EventTime time) {
    MapLoadEvent event(time, {last_map_name});
    EventHandler<MapLoadEvent>::dispatch(event);
}

} // namespace

bool loading_screen_disabled_in_settings() noexcept {
    try {
        return Config::get_config().get<bool>("loading_screen.enable") == std::optional<bool>(false);
    }
    catch(...) {
        // A string, number or null there, or no settings file to read: as if the setting were absent.
        return false;
    }
}

bool debug_map_load_event(int argument_count, const char **arguments) {
    return MapLoadToggle::command(argument_count, arguments);
}

template <>
void EventHandler<MapLoadEvent>::init() {
    static bool installed = false;
    if(!install_once(installed)) {
        return;
    }
    // Otherwise the loading screen raises the event around its own loading of the map.
    if(loading_screen_disabled_in_settings() && !install_map_load_hooks()) {
        return;
    }
    MapLoadToggle::register_command();
}

} // namespace Vornelt::Event

using namespace Vornelt::Event;

void dispatch_map_load_event_before(const char *map_name) noexcept {
    run_in_game_hook(VORNELT_LISTENER_FAILURE("map load"), [map_name] {
        last_map_name = map_name != nullptr ? bounded_text(map_name, map_name_length_limit) : std::string();
        dispatch_map_load_event(EVENT_TIME_BEFORE);
    });
    // After the listeners of "before", which still see the map that is loaded: what they read of it
    // belongs to it too.
    Vornelt::Engine::begin_tag_data_generation();
}

void dispatch_map_load_event_after() noexcept {
    run_in_game_hook(VORNELT_LISTENER_FAILURE("map load"), [] { dispatch_map_load_event(EVENT_TIME_AFTER); });
}
