// The tick event: raised around every run of the game's tick routine, on both sides.
#include "event/tick_event.hpp"

#include <chrono>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>

#include <vornelt/engine/core.hpp>
#include <vornelt/event/tick.hpp>
#include <vornelt/logger.hpp>
#include <vornelt/memory/hook.hpp>

#include "event/debug_toggle.hpp"
#include "event/game_dispatch.hpp"
#include "event/installer.hpp"

namespace Vornelt::Event {

namespace {

// When another mod's jump stands at the site, the "after" event is raised this far into its patch.
constexpr std::ptrdiff_t other_mod_after_distance = 0x17;

// The time between the last two "after" events; touched by the two dispatchers only.
std::int64_t last_delta_ms = 0;
std::int64_t previous_time_ns = 0;
bool first_after_event = true;

void log_tick_event(const TickEvent &event) {
    logger.debug.logger_stream_print_formatted("Tick event ({}): delta time: {}, tick count: {}",
                                               event_time_to_string(event.time), event.args.delta_time_ms,
                                               event.args.tick_count);
}

constexpr DebugToggleDefinition<TickEvent> tick_toggle{"debug_tick_event", "Sets whenever to log tick event.",
                                                       "debug_tick_event", EVENT_PRIORITY_DEFAULT, log_tick_event};
using TickToggle = DebugToggle<TickEvent, tick_toggle>;

std::int64_t steady_now_ns() noexcept {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void install_tick_hooks(std::byte *site) {
    using Memory::hook_function;
    using Memory::HookBeforeFunction;
    const HookBeforeFunction before = std::function<void()>(tick_event_before_dispatcher);
    if(site[0] == std::byte{0xE8}) {
        hook_function(site, before, std::function<void()>(tick_event_after_dispatcher), cave_keeps_registers);
        return;
    }
    // Otherwise another mod's jump (anything but a jump is refused here): "after" is raised inside
    // its patch, and the hook at the site moves the jump into its cave, so that the patch still runs
    // right after "before". The patch is hooked first because the second hook rewrites the jump.
    std::byte *patch = follow_call_or_jump(site);
    hook_function(patch + other_mod_after_distance,
                  HookBeforeFunction(std::function<void()>(tick_event_after_dispatcher)), std::nullopt,
                  cave_keeps_registers);
    hook_function(site, before, std::nullopt, cave_keeps_registers);
}

} // namespace

void tick_event_before_dispatcher() noexcept {
    run_in_game_hook(VORNELT_LISTENER_FAILURE("tick"), [] {
        TickEvent event(EVENT_TIME_BEFORE, {static_cast<std::uint32_t>(last_delta_ms), Engine::get_tick_count()});
        EventHandler<TickEvent>::dispatch(event);
    });
}

void tick_event_after_dispatcher() noexcept {
    run_in_game_hook(VORNELT_LISTENER_FAILURE("tick"), [] {
        const std::uint32_t tick_count = Engine::get_tick_count();
        const std::int64_t now = steady_now_ns();
        if(first_after_event) {
            first_after_event = false;
        }
        else {
            last_delta_ms = (now - previous_time_ns) / 1'000'000;
        }
        previous_time_ns = now;
        TickEvent event(EVENT_TIME_AFTER, {static_cast<std::uint32_t>(last_delta_ms), tick_count});
        EventHandler<TickEvent>::dispatch(event);
    });
}

bool debug_tick_event(int argument_count, const char **arguments) {
    return TickToggle::command(argument_count, arguments);
}

template <>
void EventHandler<TickEvent>::init() {
    static bool installed = false;
    install_event<TickToggle>(installed,
                              {EventSides::client_and_server, "on_tick", "Could not find signature for tick event",
                               "failed to initialize tick event: "},
                              install_tick_hooks);
}

} // namespace Vornelt::Event
