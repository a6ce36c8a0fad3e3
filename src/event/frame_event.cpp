// The frame event: each pass of the game client through its per-frame routine. "before" comes from
// a hook at the game's call of the routine, "after" from a hook inside the routine.
#include "event/frame_event.hpp"

#include <functional>
#include <stdexcept>
#include <string>

#include <vornelt/event/frame.hpp>
#include <vornelt/memory/hook.hpp>

#include "event/game_dispatch.hpp"
#include "event/installer.hpp"

namespace Vornelt::Event {

namespace {

// How far into the frame routine the "after" event is raised.
constexpr std::ptrdiff_t routine_after_distance = 0x17;

void raise_frame_event(EventTime time) noexcept {
    FrameEvent event(time);
    dispatch_in_game_hook(VORNELT_LISTENER_FAILURE("frame"), event);
}

} // namespace

void frame_event_before_dispatcher() noexcept {
    raise_frame_event(EVENT_TIME_BEFORE);
}

void frame_event_after_dispatcher() noexcept {
    raise_frame_event(EVENT_TIME_AFTER);
}

template <>
void EventHandler<FrameEvent>::init() {
    static bool installed = false;
    install_event<void>(
        installed,
        {EventSides::client_only, "on_frame", "Could not find signature for frame event",
         "Could not hook frame event: "},
        [](std::byte *site) {
            // The routine is read from the call before the site's hook replaces the call. Where another mod's
            // jump stands at the site, its patch takes the routine's place; any other instruction leads nowhere.
            std::byte *const routine = follow_call_or_jump(site);
            using Memory::HookBeforeFunction;
            Memory::hook_function(routine + routine_after_distance,
                                  HookBeforeFunction(std::function<void()>(frame_event_after_dispatcher)), std::nullopt,
                                  cave_keeps_registers);
            Memory::hook_function(site, HookBeforeFunction(std::function<void()>(frame_event_before_dispatcher)),
                                  std::nullopt, cave_keeps_registers);
        });
}

} // namespace Vornelt::Event
