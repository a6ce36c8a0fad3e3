// The rcon message event: each remote console message that reaches the game client, raised inside
// the game's routine for such messages.
#include "event/rcon_message_event.hpp"

#include <functional>
#include <stdexcept>
#include <string>

#include <vornelt/event/rcon_message.hpp>
#include <vornelt/log_safe_text.hpp>
#include <vornelt/logger.hpp>
#include <vornelt/memory/code_write.hpp>
#include <vornelt/memory/hook.hpp>

#include "event/debug_toggle.hpp"
#include "event/game_dispatch.hpp"
#include "event/game_text.hpp"
#include "event/installer.hpp"

namespace Vornelt::Event {

namespace {

// The hook lies this far into the game's rcon routine, where EDI holds the message's text.
constexpr std::ptrdiff_t rcon_routine_hook_distance = 9;

void log_rcon_message_event(const RconMessageEvent &event) {
    logger.debug.logger_stream_print_formatted("Rcon message event ({}): message: {}", event_time_to_string(event.time),
                                               TextEncoding::log_safe_text(event.args.message));
}

constexpr DebugToggleDefinition<RconMessageEvent> rcon_message_toggle{
    "debug_rcon_message_event", "Sets whenever to log rcon message event.", "debug_rcon_message_event",
    EVENT_PRIORITY_DEFAULT, log_rcon_message_event};
using RconMessageToggle = DebugToggle<RconMessageEvent, rcon_message_toggle>;

/// A function that a cave calls by address, as the cave sees it.
template <typename Result>
void (*as_cave_call(Result (*function)(const char *) noexcept))() {
    return reinterpret_cast<void (*)()>(function);
}

/// Raises the event with a copy of the text; whether it was cancelled. Nothing for a missing text.
bool raise_rcon_message(EventTime time, const char *message) noexcept {
    if(message == nullptr) {
        return false;
    }
    bool cancelled = false;
    run_in_game_hook("Could not raise the rcon message event: ", [&] {
        RconMessageEvent event(time, {bounded_text(message, rcon_message_size)});
        cancelled = dispatch_in_game_hook(VORNELT_LISTENER_FAILURE("rcon message"), event);
    });
    return cancelled;
}

} // namespace

bool debug_rcon_message_event(int argument_count, const char **arguments) {
    return RconMessageToggle::command(argument_count, arguments);
}

template <>
void EventHandler<RconMessageEvent>::init() {
    static bool installed = false;
    install_event<RconMessageToggle>(
        installed,
        {EventSides::client_only, "rcon_message_function_call", "Could not find signature for rcon message event",
         "Could not hook rcon message event: "},
        [](std::byte *site) {
            // The routine that the site leads to, whether the game's call or another mod's jump stands there.
            auto *routine = static_cast<std::byte *>(
                Memory::follow_32bit_offset(reinterpret_cast<const std::uint32_t *>(site + 1)));
            // The cave calls them with no argument of its own: what they read as theirs is its saved EDI.
            const auto before = reinterpret_cast<bool (*)()>(as_cave_call(dispatch_rcon_message_event_before));
            const auto after = as_cave_call(dispatch_rcon_message_event_after);
            Memory::hook_function(routine + rcon_routine_hook_distance,
                                  Memory::HookBeforeFunction(std::function<bool()>(before)),
                                  std::function<void()>(after), cave_keeps_registers);
        });
}

} // namespace Vornelt::Event

using namespace Vornelt::Event;

bool dispatch_rcon_message_event_before(const char *message) noexcept {
    return raise_rcon_message(EVENT_TIME_BEFORE, message);
}

void dispatch_rcon_message_event_after(const char *message) noexcept {
    raise_rcon_message(EVENT_TIME_AFTER, message);
}
