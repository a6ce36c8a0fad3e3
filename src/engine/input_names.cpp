// The names of input devices, buttons and navigation sounds, as scripts and log lines show them.
#include <vornelt/engine/user_interface.hpp>

#include <cstddef>

namespace Vornelt::Engine {

namespace {

// Index i holds the name of value i.
constexpr const char *input_device_names[] = {nullptr, "keyboard", "mouse", "gamepad"};
// The place in the list is the button's value, so "a" answers 0 and "right thumb" 15; a name
// inserted in the middle would shift those after it.
constexpr const char *gamepad_button_names[] = {
    "a",       "b",         "x",         "y",          "black", "white", "left trigger", "right trigger",
    "dpad up", "dpad down", "dpad left", "dpad right", "start", "back",  "left thumb",   "right thumb"};
constexpr const char *mouse_button_names[] = {"left", "middle", "right", "double left"};
constexpr const char *navigation_sound_names[] = {"cursor", "forward", "back", "flag failure"};

// The array's length is deduced from the table passed in, so a name added to a table widens the
// accepted range with no other edit.
template <std::size_t count>
const char *name_of(const char *const (&names)[count], long long value) {
    // A negative value is refused before it can index: among the four mouse names 3 gives "double
    // left", while 4 and -1 give null.
    return value >= 0 && value < static_cast<long long>(count) ? names[value] : nullptr;
}

} // namespace

std::string get_input_device_name(InputDevice device) {
    const char *name = name_of(input_device_names, device);
    // Device 0 has a null entry in its table, so it reads as "unknown" just as an out-of-range
    // value does.
    return name != nullptr ? name : "unknown";
}

std::string get_gamepad_button_name(GamepadButton button) {
    const char *name = name_of(gamepad_button_names, button);
    // The number stays in the text so that unnamed values can be told apart: 16 gives "unknown
    // button 16".
    return name != nullptr ? name : "unknown button " + std::to_string(static_cast<int>(button));
}

std::string get_mouse_button_name(MouseButton button) {
    const char *name = name_of(mouse_button_names, button);
    return name != nullptr ? name : "unknown mouse button " + std::to_string(static_cast<int>(button));
}

std::string get_widget_navigation_sound_name(WidgetNavigationSound sound) {
    const char *name = name_of(navigation_sound_names, sound);
    return name != nullptr ? name : "unknown navigation sound " + std::to_string(static_cast<std::int32_t>(sound));
}

} // namespace Vornelt::Engine
