// The names of input devices, buttons and navigation sounds, with the fallback of each table for the
// values it does not name (printed as signed numbers of the enumeration's width).
#include <gtest/gtest.h>

#include <string>

#include <vornelt/engine/user_interface.hpp>

namespace {

using namespace Vornelt::Engine;

// Looks up display names for the values an enumeration names and for some outside it. Each test
// casts plain integers to the enumeration and compares the text that comes back. Input devices
// share one fixed fallback, while the other three tables write the number into theirs, which makes
// its width and sign visible.
struct NameCase {
    int value;
    const char *name;
};

TEST(NameTables, InputDevices) {
    const NameCase cases[] = {{1, "keyboard"}, {2, "mouse"},   {3, "gamepad"},
                              {0, "unknown"},  {4, "unknown"}, {0xFFFF, "unknown"}};
    for(const NameCase &c : cases) {
        EXPECT_EQ(get_input_device_name(static_cast<InputDevice>(c.value)), c.name) << c.value;
    }
}

TEST(NameTables, GamepadButtons) {
    // The place in this array is the button's value, so the order matters: names[8], "dpad up", is
    // expected for button 8.
    const char *names[] = {
        "a",       "b",         "x",         "y",          "black", "white", "left trigger", "right trigger",
        "dpad up", "dpad down", "dpad left", "dpad right", "start", "back",  "left thumb",   "right thumb"};
    for(int button = 0; button < 16; button++) {
        EXPECT_EQ(get_gamepad_button_name(static_cast<GamepadButton>(button)), names[button]);
    }
    // The value passes through a signed byte before the cast, so 200 arrives as 200 - 256 = -56
    // and 255 as -1, while 127 is the highest that stays positive.
    const NameCase fallbacks[] = {{16, "unknown button 16"},
                                  {127, "unknown button 127"},
                                  {200, "unknown button -56"},
                                  {255, "unknown button -1"}};
    for(const NameCase &c : fallbacks) {
        EXPECT_EQ(get_gamepad_button_name(static_cast<GamepadButton>(static_cast<std::int8_t>(c.value))), c.name);
    }
}

TEST(NameTables, MouseButtons) {
    // Here 128 becomes -128, the lowest value a signed byte holds.
    const NameCase cases[] = {{0, "left"},
                              {1, "middle"},
                              {2, "right"},
                              {3, "double left"},
                              {4, "unknown mouse button 4"},
                              {255, "unknown mouse button -1"},
                              {128, "unknown mouse button -128"}};
    for(const NameCase &c : cases) {
        EXPECT_EQ(get_mouse_button_name(static_cast<MouseButton>(static_cast<std::int8_t>(c.value))), c.name);
    }
}

TEST(NameTables, WidgetNavigationSounds) {
    // 256 shows that this value is not narrowed to a byte, which would turn it into 0 and name it
    // "cursor".
    const NameCase cases[] = {{0, "cursor"},
                              {1, "forward"},
                              {2, "back"},
                              {3, "flag failure"},
                              {4, "unknown navigation sound 4"},
                              {-1, "unknown navigation sound -1"},
                              {256, "unknown navigation sound 256"}};
    for(const NameCase &c : cases) {
        EXPECT_EQ(get_widget_navigation_sound_name(static_cast<WidgetNavigationSound>(c.value)), c.name);
    }
}

} // namespace
