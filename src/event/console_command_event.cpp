// The console command event: each line that the game hands to its console command interpreter.
#include "event/console_command_event.hpp"

#include <functional>
#include <stdexcept>
#include <string>

#include <vornelt/event/console_command.hpp>
#include <vornelt/logger.hpp>
#include <vornelt/memory/code_write.hpp>
#include <vornelt/memory/hook.hpp>

#include "event/debug_toggle.hpp"
#include "event/game_dispatch.hpp"
#include "event/installer.hpp"

namespace Vornelt::Event {

namespace {

// When another mod's jump stands at the site, the hook lies this far into its patch.
constexpr std::ptrdiff_t other_mod_hook_distance = 9;

void log_console_command_event(const ConsoleCommandEvent &event) {
    logger.debug.logger_stream_print_formatted("Console command event ({}): command: {}",
                                               event_time_to_string(event.time), event.args.command);
}

constexpr DebugToggleDefinition<ConsoleCommandEvent> console_command_toggle{
    "debug_console_command_event", "Sets whenever to log console command event.", "debug_console_command_event",
    EVENT_PRIORITY_DEFAULT, log_console_command_event};
using ConsoleCommandToggle = DebugToggle<ConsoleCommandEvent, console_command_toggle>;

} // namespace

bool debug_console_command_event(int argument_count, const char **arguments) {
    return ConsoleCommandToggle::command(argument_count, arguments);
}

template <>
void EventHandler<ConsoleCommandEvent>::init() {
    static bool installed = false;
    install_event<ConsoleCommandToggle>(
        installed,
        {EventSides::client_and_server, "execute_console_command_function_call",
         "Could not find signature for console command event", "Could not hook console command event: "},
        [](std::byte *site) {
            if(Memory::already_hooked(site)) {
                site = follow_call_or_jump(site) + other_mod_hook_distance;
            }
            Memory::hook_function(site, Memory::HookBeforeFunction(std::function<bool()>(console_command_event_before)),
                                  std::function<void()>(console_command_event_after), cave_keeps_registers);
        });
}

} // namespace Vornelt::Event

using Vornelt::Event::ConsoleCommandEvent;

namespace {

/// The bytes up to the first NUL at the address the game passes (none for a null address).
const char *line_text(const char *line) noexcept {
    return line != nullptr ? line : "";
}

} // namespace

bool dispatch_console_command_event_before(const char *line) noexcept {
    bool cancelled = false;
    Vornelt::Event::run_in_game_hook(VORNELT_LISTENER_FAILURE("console command"), [&] {
        ConsoleCommandEvent event(Vornelt::Event::EVENT_TIME_BEFORE, {line_text(line)});
        try {
            Vornelt::Event::EventHandler<ConsoleCommandEvent>::dispatch(event);
        }
        catch(...) {
            cancelled = event.cancelled; // what the listeners before the failing one decided
            throw;
        }
        cancelled = event.cancelled;
    });
    return cancelled;
}

void dispatch_console_command_event_after(const char *line) noexcept {
    Vornelt::Event::run_in_game_hook(VORNELT_LISTENER_FAILURE("console command"), [&] {
        ConsoleCommandEvent event(Vornelt::Event::EVENT_TIME_AFTER, {line_text(line)});
        Vornelt::Event::EventHandler<ConsoleCommandEvent>::dispatch(event);
    });
}
