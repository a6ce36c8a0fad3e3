// The server connect event: raised on the game client around the game's call of its connect function.
#include "event/server_connect_event.hpp"

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>

#include <vornelt/event/server_connect.hpp>
#include <vornelt/logger.hpp>
#include <vornelt/memory/hook.hpp>

#include "event/debug_toggle.hpp"
#include "event/game_dispatch.hpp"
#include "event/installer.hpp"

namespace Vornelt::Event {

namespace {

// What the "before" of the connect under way saw, for its "after"; empty otherwise. The game connects
// from its main thread, one connect at a time.
std::optional<ServerConnectEventArgs> kept_arguments;

void log_server_connect_event(const ServerConnectEvent &event) {
    logger.debug.logger_stream_print_formatted("Server connect event ({}): address: {}, port: {}",
                                               event_time_to_string(event.time),
                                               ip_address_int_to_string(event.args.address), event.args.port);
}

constexpr DebugToggleDefinition<ServerConnectEvent> server_connect_toggle{
    "debug_server_connect_event", "Sets whenever to log server connect event.", "debug_server_connect_event",
    EVENT_PRIORITY_DEFAULT, log_server_connect_event};
using ServerConnectToggle = DebugToggle<ServerConnectEvent, server_connect_toggle>;

} // namespace

bool debug_server_connect_event(int argument_count, const char **arguments) {
    return ServerConnectToggle::command(argument_count, arguments);
}

template <>
void EventHandler<ServerConnectEvent>::init() {
    static bool installed = false;
    install_event<ServerConnectToggle>(
        installed,
        {EventSides::client_only, "server_connect_function_call", "Could not find signature for server connnect event",
         "Could not hook server connnect event: "},
        [](std::byte *site) {
            Memory::hook_function(site, Memory::HookBeforeFunction(std::function<bool()>(server_connect_event_before)),
                                  std::function<void()>(server_connect_event_after), cave_keeps_registers);
        });
}

} // namespace Vornelt::Event

using namespace Vornelt::Event;

bool dispatch_server_connect_event_before(const std::uint32_t *address, const std::uint16_t *port,
                                          const wchar_t *password) noexcept {
    bool cancelled = false;
    // The copies are made here (and may fail here); the listeners' failures are the dispatch's.
    run_in_game_hook("Could not raise the server connect event: ", [&] {
        kept_arguments = ServerConnectEventArgs{*address, *port, password};
        ServerConnectEvent event(EVENT_TIME_BEFORE, *kept_arguments);
        cancelled = dispatch_in_game_hook(VORNELT_LISTENER_FAILURE("server connect"), event);
    });
    if(cancelled) {
        // No "after" follows a connect that is not made.
        kept_arguments.reset();
    }
    return cancelled;
}

void dispatch_server_connect_event_after() noexcept {
    run_in_game_hook(VORNELT_LISTENER_FAILURE("server connect"), [] {
        if(!kept_arguments) {
            return;
        }
        ServerConnectEvent event(EVENT_TIME_AFTER, *std::move(kept_arguments));
        kept_arguments.reset();
        EventHandler<ServerConnectEvent>::dispatch(event);
    });
}
