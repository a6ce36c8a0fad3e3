// The game input event: each key, mouse button and gamepad button input, where the game client tests
// whether the input is bound to an action.
#include "event/game_input_event.hpp"

#include <functional>
#include <stdexcept>
#include <string>

#include <vornelt/event/game_input.hpp>
#include <vornelt/logger.hpp>
#include <vornelt/memory/hook.hpp>

#include "core/side.hpp"
#include "event/debug_toggle.hpp"
#include "event/game_dispatch.hpp"
#include "event/installer.hpp"

namespace Vornelt::Event {

namespace {

void log_game_input_event(const GameInputEvent &event) {
    logger.debug.logger_stream_print_formatted(
        "Game input event ({}): device: {}, key code: {}, mapped: {}", event_time_to_string(event.time),
        static_cast<unsigned>(event.args.device), event.args.button, event.args.mapped);
}

constexpr DebugToggleDefinition<GameInputEvent> game_input_toggle{
    "debug_game_input_event", "Sets whenever to log game input event.", "debug_game_input_event",
    EVENT_PRIORITY_DEFAULT, log_game_input_event};
using GameInputToggle = DebugToggle<GameInputEvent, game_input_toggle>;

/// An input path: where the game tests an input's binding, and the stub that raises its events.
struct InputPath {
    const char *signature;
    const char *missing_signature_error;
    void (*stub)();
};

constexpr InputPath keyboard_path{"keyboard_input", "Could not find signature for keyboard input address",
                                  keyboard_input_event};
constexpr InputPath mouse_path{"mouse_input", "Could not find signature for mouse input address", mouse_input_event};
constexpr InputPath gamepad_path{"gamepad_input", "Could not find signature for gamepad input address",
                                 gamepad_input_event};

std::byte *input_site(const InputPath &path) {
    return required_location(path.signature, path.missing_signature_error);
}

/// The stubs keep every register the game has, so their "before" call is of the kind without a
/// result: a cave that reads a result would take it from AL and lose the game's EAX.
void hook_input_path(const InputPath &path, std::byte *site) {
    Memory::hook_function(site, Memory::HookBeforeFunction(std::function<void()>(path.stub)), std::nullopt,
                          stubs_keep_registers);
}

GameInputEvent input_event(EventTime time, std::uint32_t device, std::uint32_t button, std::uint32_t mapped) noexcept {
    return GameInputEvent(time, {static_cast<Engine::InputDevice>(device), button, mapped != 0});
}

} // namespace

bool debug_game_input_event(int argument_count, const char **arguments) {
    return GameInputToggle::command(argument_count, arguments);
}

template <>
void EventHandler<GameInputEvent>::init() {
    static bool installed = false;
    if(!install_once(installed) || get_vornelt_side() != side_client) {
        return;
    }

    // A missing signature ends start-up; a hook that fails leaves the paths not yet hooked unreported.
    std::byte *const keyboard = input_site(keyboard_path);
    std::byte *const mouse = input_site(mouse_path);
    std::byte *const gamepad = input_site(gamepad_path);
    try {
        hook_input_path(keyboard_path, keyboard);
        hook_input_path(mouse_path, mouse);
        hook_input_path(gamepad_path, gamepad);
    }
    catch(const std::runtime_error &error) {
        logger.error.logger_stream_print_formatted("Failed to set up input event hooks: {}", error.what());
    }
    GameInputToggle::register_command();
}

} // namespace Vornelt::Event

using namespace Vornelt::Event;

bool dispatch_input_event_before(std::uint32_t device, std::uint32_t button, std::uint32_t mapped) noexcept {
    GameInputEvent event = input_event(EVENT_TIME_BEFORE, device, button, mapped);
    return dispatch_in_game_hook(VORNELT_LISTENER_FAILURE("game input"), event);
}

void dispatch_input_event_after(std::uint32_t device, std::uint32_t button, std::uint32_t mapped) noexcept {
    GameInputEvent event = input_event(EVENT_TIME_AFTER, device, button, mapped);
    dispatch_in_game_hook(VORNELT_LISTENER_FAILURE("game input"), event);
}
