// The gamepad pause button: the game has no gamepad button that opens its pause menu, so the player
// names one in the gamepad profile ("pause_button") and pressing it opens the menu, as long as the game
// has no action bound to that button.
#include "features/features.hpp"

#include <cstdint>
#include <optional>

#include <nlohmann/json.hpp>

#include <vornelt/config.hpp>
#include <vornelt/engine/user_interface.hpp>
#include <vornelt/event/game_input.hpp>

namespace Vornelt::Features {

namespace {

// Read once, at the first gamepad input after a profile exists; later edits take effect at the next start.
std::optional<std::int64_t> gamepad_pause_button;
bool gamepad_pause_button_read = false;

/// The profile's "pause_button" when it is a whole number; a value of another type counts as absent.
std::optional<std::int64_t> pause_button_of(const Config::Config &profile) {
    const auto value = profile.get<nlohmann::json>("pause_button");
    if(!value || !value->is_number_integer()) {
        return std::nullopt;
    }
    return value->get<std::int64_t>();
}

void on_gamepad_pause_button(const Event::GameInputEvent &event) {
    if(event.args.device != Engine::INPUT_DEVICE_GAMEPAD) {
        return;
    }
    if(!gamepad_pause_button && !gamepad_pause_button_read) {
        const std::optional<Config::Config> profile = Config::get_gamepad_config();
        if(!profile) {
            return;
        }
        gamepad_pause_button = pause_button_of(*profile);
        gamepad_pause_button_read = true;
    }
    // The game keeps a gamepad button's number in 8 signed bits.
    const auto button = static_cast<std::int8_t>(event.args.button & 0xFF);
    if(gamepad_pause_button && button == *gamepad_pause_button && !event.args.mapped) {
        Engine::open_pause_menu();
    }
}

} // namespace

void set_up_gamepad_pause_button() {
    Event::EventHandler<Event::GameInputEvent>::add_listener_const(on_gamepad_pause_button,
                                                                   Event::EVENT_PRIORITY_HIGHEST);
}

} // namespace Vornelt::Features
