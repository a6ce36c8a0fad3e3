// The game's user interface and input: its widgets (finding, opening, closing, replacing, reloading and
// focusing them, and the pause menu), its control and keyboard state, and the names of inputs. The
// widget record (`Widget`) is one of the engine records.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "../api.hpp"
#include "types.hpp"

namespace Vornelt::Engine {

/// The device of an input, as the game keeps it in 16 bits.
enum InputDevice : std::uint16_t {
    INPUT_DEVICE_KEYBOARD = 1,
    INPUT_DEVICE_MOUSE = 2,
    INPUT_DEVICE_GAMEPAD = 3,
};

/// A gamepad button number, as the game keeps it in 8 signed bits.
enum GamepadButton : std::int8_t {
    GAMEPAD_BUTTON_A = 0,
    GAMEPAD_BUTTON_B = 1,
    GAMEPAD_BUTTON_X = 2,
    GAMEPAD_BUTTON_Y = 3,
    GAMEPAD_BUTTON_BLACK = 4,
    GAMEPAD_BUTTON_WHITE = 5,
    GAMEPAD_BUTTON_LEFT_TRIGGER = 6,
    GAMEPAD_BUTTON_RIGHT_TRIGGER = 7,
    GAMEPAD_BUTTON_DPAD_UP = 8,
    GAMEPAD_BUTTON_DPAD_DOWN = 9,
    GAMEPAD_BUTTON_DPAD_LEFT = 10,
    GAMEPAD_BUTTON_DPAD_RIGHT = 11,
    GAMEPAD_BUTTON_START = 12,
    GAMEPAD_BUTTON_BACK = 13,
    GAMEPAD_BUTTON_LEFT_THUMB = 14,
    GAMEPAD_BUTTON_RIGHT_THUMB = 15,
};

/// A mouse button number, as the game keeps it in 8 signed bits.
enum MouseButton : std::int8_t {
    MOUSE_BUTTON_LEFT = 0,
    MOUSE_BUTTON_MIDDLE = 1,
    MOUSE_BUTTON_RIGHT = 2,
    MOUSE_BUTTON_DOUBLE_LEFT = 3,
};

/// The sound of a step through the user interface.
enum WidgetNavigationSound : std::int32_t {
    WIDGET_NAVIGATION_SOUND_CURSOR = 0,
    WIDGET_NAVIGATION_SOUND_FORWARD = 1,
    WIDGET_NAVIGATION_SOUND_BACK = 2,
    WIDGET_NAVIGATION_SOUND_FLAG_FAILURE = 3,
};

/// "keyboard", "mouse" or "gamepad"; "unknown" for any other value.
VORNELT_API std::string get_input_device_name(InputDevice device);

/// "a", "b", ..., "right thumb"; "unknown button " and the number for any other value.
VORNELT_API std::string get_gamepad_button_name(GamepadButton button);

/// "left", "middle", "right" or "double left"; "unknown mouse button " and the number for any other value.
VORNELT_API std::string get_mouse_button_name(MouseButton button);

/// "cursor", "forward", "back" or "flag failure"; "unknown navigation sound " and the number for any other.
VORNELT_API std::string get_widget_navigation_sound_name(WidgetNavigationSound sound);

/// The game's control state and keyboard state; reached only through pointers.
struct Controls;
struct KeyboardKeys;

/// The game's control state; null when the game's record cannot be found.
VORNELT_API Controls *get_controls() noexcept;

/// The game's keyboard state; null when the game's record cannot be found.
VORNELT_API KeyboardKeys *get_keyboard_keys() noexcept;

/// The game's own name of a button of a device ("Key 30", ...); empty when the game gives none.
VORNELT_API std::wstring get_button_name(InputDevice device, std::uint32_t button);

/// The kind of a widget, from its definition.
enum UIWidgetType : std::uint16_t {
    UI_WIDGET_TYPE_CONTAINER = 0,
    UI_WIDGET_TYPE_TEXT_BOX = 1,
    UI_WIDGET_TYPE_SPINNER_LIST = 2,
    UI_WIDGET_TYPE_COLUMN_LIST = 3,
    UI_WIDGET_TYPE_GAME_MODEL_NOT_IMPLEMENTED = 4,
    UI_WIDGET_TYPE_MOVIE_NOT_IMPLEMENTED = 5,
    UI_WIDGET_TYPE_CUSTOM_NOT_IMPLEMENTED = 6,
};

/// The game's widget globals: the current root widget first (null when no widget is open).
struct WidgetGlobals {
    Widget *root_widget;
};

/// The game's widget event and cursor globals; reached only through pointers.
struct WidgetEventGlobals;
struct WidgetCursorGlobals;

VORNELT_API WidgetGlobals *get_widget_globals() noexcept;
VORNELT_API WidgetEventGlobals *get_widget_event_globals() noexcept;
VORNELT_API WidgetCursorGlobals *get_widget_cursor_globals() noexcept;

/// The widgets of a definition below `root` (null: the current root widget), depth first. A widget that
/// matches ends the walk of its own subtree and of its later siblings; `first_only` ends the walk at the
/// first match. Empty when there is no root widget.
VORNELT_API std::vector<Widget *> find_widgets(ResourceHandle definition_tag, bool first_only, Widget *root = nullptr);

/// The game's own search for a widget of a definition from `root` (null: the current root widget); null
/// when there is no root widget or none matches.
VORNELT_API Widget *find_widget(ResourceHandle definition_tag, Widget *root = nullptr);

/// Opens a widget of a definition: from the root widget when there is one and `keep` is set; otherwise
/// the root widget, if any, is freed and the new widget stands alone. Null when the game makes none.
VORNELT_API Widget *open_widget(ResourceHandle definition_tag, bool keep);

/// Closes the root widget, if any.
VORNELT_API void close_widget();

/// Puts a new widget of a definition in the place of `widget` (its parent, siblings and bounds), which
/// is freed. Null, with `widget` left as it was, for a null widget or when the game makes no widget.
VORNELT_API Widget *replace_widget(Widget *widget, ResourceHandle definition_tag);

/// Rebuilds a widget from its own definition and restores the focus of its children. Null for a null
/// widget or when the game makes no widget.
VORNELT_API Widget *reload_widget(Widget *widget);

/// Focuses a widget within its parent; nothing for a widget without a parent.
VORNELT_API void focus_widget(Widget *widget);

/// Opens the single player or, in a network game, the multiplayer pause menu, when no widget is open.
VORNELT_API void open_pause_menu();

} // namespace Vornelt::Engine
