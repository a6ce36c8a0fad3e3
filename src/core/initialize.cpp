/*
 * Brings the framework up in a fixed order and ends the process if that fails. initialize opens
 * the log, then set_up_framework finds the side, connects to the engine and sets up events,
 * features, plugins and commands. On the client a listener is left behind in first_tick_handle,
 * and on_first_tick uses it to remove itself before it sets up text and subtitles. The in-game
 * echo of the log starts muted and is switched by console_debug_command.
 */
#include "core/initialize.hpp"

#include <cstdlib>
#include <exception>
#include <stdexcept>
#include <string_view>

#include <vornelt/command.hpp>
#include <vornelt/config.hpp>
#include <vornelt/logger.hpp>
#include <vornelt/memory/signature.hpp>
#include <vornelt/module.hpp>
#include <vornelt/output/subtitles.hpp>
#include <vornelt/output/text.hpp>

#include "core/commands_set_up.hpp"
#include "core/side.hpp"
#include "engine/game_console.hpp"
#include "engine/loaded_map_header.hpp"
#include "event/event_set_up.hpp"
#include "features/features.hpp"
#include "plugins/plugin_manager.hpp"

namespace Vornelt {

namespace {

// The first-tick listener's handle; filled in by the client's start-up.
Event::EventListenerHandle<Event::TickEvent> first_tick_handle{};

// Running without a log file is accepted, so a failure is only logged. This runs outside the try
// block of initialize, which is noexcept, so an exception of another kind would end the process.
// The file is truncated at each start.
void open_log_file() {
    try {
        logger.set_file_impl(get_vornelt_module(), Config::get_vornelt_directory() / "vornelt.log", false);
    }
    catch(const std::runtime_error &error) {
        logger.error.logger_stream_print_formatted("failed to set log file: {}", error.what());
    }
}

struct FeatureSetUp {
    const char *name;
    void (*set_up)();
};

// The echo command on both sides, then the client's features, in this order.
constexpr FeatureSetUp echo_message_command{"echo message command", Features::set_up_echo_message_command};
constexpr FeatureSetUp client_features[] = {
    {"gamepad pause button", Features::set_up_gamepad_pause_button},
    {"HUD button prompts", Features::set_up_hud_button_prompts},
    {"map data read warden", Features::set_up_map_data_read_warden},
    {"extended limits", Features::set_up_extended_limits},
    {"sound subtitles", Features::set_up_sound_subtitles},
    {"tag data importing", Features::set_up_tag_data_importing},
    {"loading screen", Features::set_up_loading_screen},
    {"map textures preloading", Features::set_up_map_textures_preloading},
};

void set_up_feature(const FeatureSetUp &feature) {
    // Logged before the call, so when a set-up throws, the last of these lines names the feature,
    // unless debug lines are muted.
    logger.debug.logger_stream_print_formatted("Setting up {}...", feature.name);
    feature.set_up();
}

void register_console_debug_command() {
    Command console_debug("console_debug", "debug", "Sets whenever to print log messages to the in-game console.",
                          "[enable: boolean]", console_debug_command, true, 0, 1, true, false);
    console_debug.register_command_impl(get_vornelt_module());
}

// Steps 4 to 11: everything from the side decision on.
void set_up_framework() {
    int side = Memory::find_signatures();
    // The side has to be stored before the steps below: the feature and listener choices here and
    // the logger's in-game output all ask get_vornelt_side().
    set_vornelt_side(side);
    if(side == side_client) {
        logger.info.logger_stream_print_line("loading client...");
    }
    else if(side == side_dedicated_server) {
        logger.info.logger_stream_print_line("loading dedicated server...");
    }
    else {
        logger.fatal.logger_stream_print_line("failed to detect engine type");
        std::exit(1);
    }
    Engine::connect_game_console();
    Engine::connect_loaded_map_header();

    Event::set_up_events();
    set_up_feature(echo_message_command);
    if(get_vornelt_side() == side_client) {
        for(const FeatureSetUp &feature : client_features) {
            set_up_feature(feature);
        }
    }

    Plugins::set_up_plugins();
    set_up_commands();
    Command::load_commands_settings_impl(get_vornelt_module());

    if(get_vornelt_side() == side_client) {
        // The handle is kept so that on_first_tick can remove the listener; clearing `removed` is
        // what lets it do so.
        first_tick_handle.handle =
            Event::EventHandler<Event::TickEvent>::add_listener_const(on_first_tick, Event::EVENT_PRIORITY_HIGHEST);
        first_tick_handle.removed = false;
    }

    logger.info.logger_stream_print_line("initialized successfully!");
    register_console_debug_command();
}

} // namespace

void initialize() noexcept {
    logger.mute_ingame(true);
    open_log_file();
    // An empty line separates this start from earlier console output; the logger leaves empty
    // messages out of the file and the game console.
    logger.info << Logger::endl;

    try {
        set_up_framework();
    }
    catch(const std::exception &error) {
        // The framework is half set up: the game cannot go on safely with it.
        logger.fatal.logger_stream_print_formatted("failed to initialize: {}", error.what());
        // The reason is logged first, because terminate gives no chance to do so later. An
        // exception not derived from std::exception skips this handler and ends the process
        // through noexcept.
        std::terminate();
    }
}

void on_first_tick(const Event::TickEvent &) {
    logger.debug.logger_stream_print_line("First tick");
    // Gone before the set-ups run: one that throws is reported by the tick's dispatcher once, not tried
    // again on every tick.
    if(!first_tick_handle.removed) {
        first_tick_handle.removed = true;
        Event::EventHandler<Event::TickEvent>::remove_listener(first_tick_handle.handle);
    }
    set_up_text_hook();
    set_up_subtitles();
}

// "console_debug 1" unmutes the echo; an argument other than "1" or "true", such as "yes", mutes
// it. Without an argument the state is logged, inverted because the logger stores muting and the
// command speaks of enabling.
bool console_debug_command(int argument_count, const char **arguments) {
    if(argument_count == 1) {
        std::string_view value = arguments[0];
        logger.mute_ingame(!(value == "1" || value == "true"));
    }
    else {
        logger.info.logger_stream_print_formatted("console_debug: {}", !logger.mute_ingame());
    }
    return true;
}

} // namespace Vornelt
