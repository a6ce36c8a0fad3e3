/*
 * Puts a button's or an axis's name into a message record and hands the record to the game's
 * drawing routine. The game's assembly prints through the two extern "C" functions at the end,
 * which write each piece to the transcript. The pieces share one position, which each print moves
 * on, so the order of the calls decides where a piece lands. Without STANDIN_CLIENT nothing is
 * drawn and a single transcript line says so.
 */
#include "hold_message.hpp"

#include <cstdio>
#include <cwchar>
#include <string>

#include "../transcript.hpp"
#include "game.hpp"

namespace Standin {

namespace {

/// The game's record of the message on the HUD.
struct HoldMessage {
    const wchar_t *left_text;
    const wchar_t *button_text;
    const wchar_t *right_text;
    std::int16_t position[2]; // y, x
    std::uint32_t left_color;
    std::uint32_t button_color;
    std::uint32_t right_color;
    HoldMessageButton button;
};
// Holds only with 4-byte pointers: 12 bytes of texts, 4 of position, 12 of colours and 12 of
// button.
static_assert(sizeof(HoldMessage) == 40);

/// A text as the transcript shows it: its characters outside ASCII as '?'.
std::string narrow(const wchar_t *text) {
    std::string narrowed;
    // A null text gives an empty string, just as an empty one does.
    for(; text != nullptr && *text != L'\0'; ++text) {
        narrowed += *text < 0x80 ? static_cast<char>(*text) : '?';
    }
    return narrowed;
}

/// Records a printed piece and moves the position on past it.
void print_piece(const char *what, const wchar_t *text, std::uint32_t color, std::int16_t *position) {
    transcript_printf("hud %s: \"%s\" at (%d, %d), colour 0x%08X", what, narrow(text).c_str(), position[1], position[0],
                      color);
    // Only x moves: "Hold " has 5 characters, so a piece begun at x 100 leaves 130 for the next
    // one.
    position[1] = static_cast<std::int16_t>(position[1] + hud_character_width * std::wcslen(text));
}

} // namespace

extern "C" void game_hud_draw_hold_for_action_message(const HoldMessage *message);

namespace {

void show_message(const wchar_t *name, const HoldMessageButton &button) {
#ifdef STANDIN_CLIENT
    // The record is a local and points into the caller's name buffer, so neither outlives the show
    // function that was called.
    const HoldMessage message{L"Hold ",    name,        L" to pick up", {hold_message_y, hold_message_x},
                              0xFFE0E0E0U, 0xFFFFC000U, 0xFFE0E0E0U,    button};
    game_hud_draw_hold_for_action_message(&message);
#else
    (void)name;
    (void)button;
    transcript_line("hold-for-action message: the dedicated server has no HUD");
#endif
}

} // namespace

void show_hold_for_action_message(std::uint16_t device, std::uint16_t button) {
    wchar_t name[70];
    standin_button_name(device, button, name, 70);
    // Kind 0 marks a button; its direction is 1 whichever button it is.
    show_message(name, {device, 0, 0, button, 1, 0});
}

void show_hold_for_action_message_axis(std::uint16_t axis, bool positive) {
    wchar_t name[70];
    std::swprintf(name, 70, L"Gamepad axis %u%lc", axis, positive ? L'+' : L'-');
    // Device 3 and kind 1 make it a gamepad axis, with direction 1 for positive and 0 for
    // negative: axis 2 pushed negative is named "Gamepad axis 2-" and gets index 2, direction 0.
    show_message(name, {3, 0, 1, axis, static_cast<std::uint16_t>(positive ? 1 : 0), 0});
}

} // namespace Standin

void standin_hud_print_text(const wchar_t *text, std::uint32_t color, std::int16_t *position) {
    Standin::print_piece("print", text, color, position);
}

void standin_hud_draw_button_name(const wchar_t *text, std::uint32_t color, std::int16_t *position,
                                  const Standin::HoldMessageButton *button) {
    Standin::transcript_printf("hud button: device %u, kind %u, index %u, direction %u", button->device, button->kind,
                               button->index, button->direction);
    Standin::print_piece("button name", text, color, position);
}
