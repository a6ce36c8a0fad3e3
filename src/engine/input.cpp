// The game's input state and its names of buttons.
#include <vornelt/engine/user_interface.hpp>

#include <array>

#include "engine/signature_access.hpp"
#include "engine/user_interface_asm.hpp"

namespace Vornelt::Engine {

Controls *get_controls() noexcept {
    static auto *controls =
        reinterpret_cast<Controls *>(stored_address(Memory::get_signature("controls_struct_address")));
    return controls;
}

KeyboardKeys *get_keyboard_keys() noexcept {
    static KeyboardKeys *keys = nullptr;
    if(keys == nullptr) {
        keys = reinterpret_cast<KeyboardKeys *>(stored_address(Memory::get_signature("keyboard_keys_struct_address")));
    }
    return keys;
}

std::wstring get_button_name(InputDevice device, std::uint32_t button) {
    std::array<wchar_t, 70> name{};
    get_string_name_for_button(device, button << 16, name.data());
    name.back() = L'\0'; // whatever the game wrote, the text ends inside the buffer
    return name.data();
}

} // namespace Vornelt::Engine
