// Console Guard: an example DLL plugin.
//
// It refuses console lines whose first word is on its block list (the game never sees them), counts
// the game's ticks, and keeps a log of its own in its data directory (plugins/Console Guard/guard.log).
// Its console commands: "console_guard_block <word>" adds a word to the list, "console_guard_status"
// writes the list and the tick count into the log.
//
// Built with mingw-w64 for i686 against the plugin kit (CMakeLists.txt beside this file; see
// docs/plugins.md), or inside the framework's build by examples/CMakeLists.txt.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <vornelt/command.hpp>
#include <vornelt/event/console_command.hpp>
#include <vornelt/event/tick.hpp>
#include <vornelt/logger.hpp>
#include <vornelt/module.hpp>
#include <vornelt/plugin_metadata.hpp>
#include <vornelt/plugins/dll_plugin.hpp>

#define PLUGIN_EXPORT extern "C" __declspec(dllexport)

namespace {

using namespace Vornelt::Event;

std::optional<Vornelt::Logger> guard_log;
std::vector<std::string> blocked_words = {"frobnicate"};
std::uint32_t ticks = 0;
EventListenerHandle<ConsoleCommandEvent> console_listener;
EventListenerHandle<TickEvent> tick_listener;

std::string first_word(const std::string &line) {
    const auto start = line.find_first_not_of(' ');
    if(start == std::string::npos) {
        return {};
    }
    return line.substr(start, line.find(' ', start) - start);
}

// Before the game runs a line: refuse it when its first word is blocked.
void on_console_command(ConsoleCommandEvent &event) {
    if(event.time != EVENT_TIME_BEFORE) {
        return;
    }
    const std::string word = first_word(event.args.command);
    if(std::find(blocked_words.begin(), blocked_words.end(), word) != blocked_words.end()) {
        event.cancel();
        guard_log->warning.logger_stream_print_formatted("Refused the console line \"{}\"", event.args.command);
    }
}

void on_tick(TickEvent &event) {
    if(event.time == EVENT_TIME_AFTER) {
        ticks++;
    }
}

bool block_command(int, const char **arguments) {
    blocked_words.emplace_back(arguments[0]);
    guard_log->info.logger_stream_print_formatted("Blocking console lines that begin with \"{}\"", arguments[0]);
    return true;
}

bool status_command(int, const char **) {
    std::string words;
    for(const auto &word : blocked_words) {
        words += (words.empty() ? "" : ", ") + word;
    }
    guard_log->info.logger_stream_print_formatted("{} ticks seen; blocked words: {}", ticks, words);
    return true;
}

} // namespace

// The plugin's description, read when the framework loads the library. The name prefixes the plugin's
// console commands ("Console Guard" gives console_guard_...) and names its data directory.
PLUGIN_EXPORT Vornelt::PluginMetadata plugin_metadata() {
    return {"Console Guard", "The Vornelt developers", semver::version{1, 0, 0}, semver::version{1, 0, 0}, true};
}

// Start-up (and every reload): register commands and listeners. True for success.
PLUGIN_EXPORT bool plugin_init() {
    guard_log.emplace("Console Guard");
    // A DLL plugin's logger may write only inside the plugin's data directory, which is created for it.
    auto *self = Vornelt::Plugins::get_dll_plugin(Vornelt::get_current_module());
    guard_log->set_file_impl(Vornelt::get_current_module(), self->directory() / "guard.log", false);
    guard_log->info.logger_stream_print_line("Console Guard initialised");

    Vornelt::register_command("block", "console guard", "Refuses console lines that begin with a word.",
                              "<word: string>", block_command, false, 1, 1, true, false);
    Vornelt::register_command("status", "console guard", "Writes the blocked words and the tick count to the log.",
                              std::nullopt, status_command, false, 0, 0, true, false);
    console_listener = ConsoleCommandEvent::subscribe(on_console_command, EVENT_PRIORITY_HIGHEST);
    tick_listener = TickEvent::subscribe(on_tick, EVENT_PRIORITY_DEFAULT);
    return true;
}

// The first tick after plugin_init.
PLUGIN_EXPORT void plugin_load() {
    guard_log->info.logger_stream_print_line("Console Guard loaded");
}

// reload_plugins: the framework removes the commands and then frees the library, so everything else
// that points into it (the listeners here) is removed now.
PLUGIN_EXPORT void plugin_unload() {
    console_listener.remove();
    tick_listener.remove();
    guard_log->info.logger_stream_print_formatted("Console Guard unloaded after {} ticks", ticks);
    guard_log.reset();
}
