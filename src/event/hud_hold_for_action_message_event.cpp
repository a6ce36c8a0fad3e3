// The HUD hold-for-action message event: raised around the game client's printing of each of the three
// pieces of its hold-for-action prompt. Listeners may move a piece, give it another text or keep it
// from being printed.
#include "event/hud_hold_for_action_message_event.hpp"

#include <cwchar>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

#include <vornelt/memory/hook.hpp>

#include "core/side.hpp"
#include "event/game_dispatch.hpp"
#include "event/installer.hpp"

namespace Vornelt::Event {

namespace {

using Stub = bool (*)();
using AfterStub = void (*)();

/// What the game prints from after a listener gave a piece another text; each substitution
/// overwrites it. The game prints a piece right after its "before" event, so no piece's text is
/// overwritten before it was printed.
std::wstring &replacement_text() {
    // Static, because the game reads the characters through its slot after the dispatch has
    // returned; a local string would be gone by then.
    static std::wstring text;
    return text;
}

/// The game's text in its slot; empty for a null slot or text.
std::wstring_view game_text(wchar_t *const *text_slot) noexcept {
    if(text_slot == nullptr || *text_slot == nullptr) {
        return {};
    }
    // The view borrows the game's characters up to their terminating zero, so it holds only while
    // that text stays in place.
    return *text_slot;
}

/// The game keeps the position y first. Both times read it so, from the same words.
Engine::Point2DInt read_position(const std::uint16_t *position) noexcept {
    if(position == nullptr) {
        return {};
    }
    // The halves are signed: the words 0x0010, 0xFFF6 read as y 16 and x -10. Without the casts to
    // 16 signed bits, x would become 65526.
    return {static_cast<std::int16_t>(position[1]), static_cast<std::int16_t>(position[0])};
}

// The inverse of read_position: y goes to the first word, and -10 is stored as 0xFFF6 again. A
// position that no listener changed therefore comes back as the same two words.
void write_position(std::uint16_t *position, Engine::Point2DInt offset) noexcept {
    if(position != nullptr) {
        position[0] = static_cast<std::uint16_t>(offset.y);
        position[1] = static_cast<std::uint16_t>(offset.x);
    }
}

// Takes the bytes from the lowest up, in the order of the colour's members: 0xFF102030 gives 0x30,
// 0x20, 0x10 and 0xFF.
Engine::ColorARGBInt color_of(std::uint32_t color) noexcept {
    return {static_cast<std::uint8_t>(color), static_cast<std::uint8_t>(color >> 8),
            static_cast<std::uint8_t>(color >> 16), static_cast<std::uint8_t>(color >> 24)};
}

// Shared by both times. The text is copied into the event, so listeners edit their own string and
// never the game's buffer.
HudHoldForActionMessageEvent hold_message_event(EventTime time, wchar_t *const *text_slot,
                                                const std::uint16_t *position, std::uint32_t color,
                                                HudHoldForActionMessageSlice slice,
                                                const HudHoldToActionMessageButton *button) {
    HudHoldForActionMessageEventArgs args{slice, read_position(position), color_of(color),
                                          std::wstring(game_text(text_slot)), std::nullopt};
    // Only the button name's piece comes with a record; for the other two the pointer is null and
    // the optional stays empty.
    if(button != nullptr) {
        args.button = *button;
    }
    return HudHoldForActionMessageEvent(time, std::move(args));
}

// Used by the inner and the outer guard alike, so a failure in building the event is logged under
// the same prefix as a listener's.
constexpr std::string_view listener_failure = VORNELT_LISTENER_FAILURE("HUD hold-for-action message");

/// The "before" dispatch: what the listeners leave of the position and the text goes back to the game.
bool dispatch_before(wchar_t **text_slot, std::uint16_t *position, std::uint32_t color,
                     HudHoldForActionMessageSlice slice, const HudHoldToActionMessageButton *button) noexcept {
    // Kept outside the guarded work, so that it survives an exception there: false if building the
    // event failed, and the listeners' decision if only the write-back failed.
    bool cancelled = false;
    // dispatch_in_game_hook guards the listeners only. Copying the text can throw too, and in this
    // noexcept function an escaping exception would end the process.
    run_in_game_hook(listener_failure, [&] {
        HudHoldForActionMessageEvent event =
            hold_message_event(EVENT_TIME_BEFORE, text_slot, position, color, slice, button);
        cancelled = dispatch_in_game_hook(listener_failure, event);
        // Written back whether or not the event was cancelled, and also after a listener failed,
        // with whatever the event then holds.
        write_position(position, event.args.offset);
        // Compares contents, not addresses, so untouched text leaves the game's own pointer in the
        // slot. A null text reads as empty and stays null unless a listener sets something.
        if(text_slot != nullptr && event.args.text != game_text(text_slot)) {
            std::wstring &replacement = replacement_text();
            // The assignment may move the string's storage, so the address for the slot is taken
            // only after it.
            replacement = event.args.text;
            *text_slot = replacement.data();
        }
    });
    return cancelled;
}

// Nothing flows back at this time: position and slot are only read, and listeners' changes and
// cancellation are dropped along with the event.
void dispatch_after(wchar_t **text_slot, std::uint16_t *position, std::uint32_t color,
                    HudHoldForActionMessageSlice slice, const HudHoldToActionMessageButton *button) noexcept {
    run_in_game_hook(listener_failure, [&] {
        HudHoldForActionMessageEvent event =
            hold_message_event(EVENT_TIME_AFTER, text_slot, position, color, slice, button);
        dispatch_in_game_hook(listener_failure, event);
    });
}

// The number is converted without a range check, so the caller must pass a value of the
// enumeration.
HudHoldForActionMessageSlice text_slice(std::uint32_t slice) noexcept {
    return static_cast<HudHoldForActionMessageSlice>(slice);
}

/// A piece's hook: where the game prints it and the stubs that raise its events.
struct PieceHook {
    const char *signature;
    const char *missing_signature_error;
    // Its result tells the cave whether the piece was cancelled.
    Stub before;
    AfterStub after;
};

std::byte *piece_site(const PieceHook &piece) {
    return required_location(piece.signature, piece.missing_signature_error);
}

constexpr PieceHook button_name_hook{
    "hold_for_weapon_hud_button_name_draw", "Could not find signature for hold for action hud message button name draw",
    hold_for_action_hud_message_before_event_button_name, hold_for_action_hud_message_after_event_button_name};
constexpr PieceHook left_quote_hook{"hold_for_action_message_left_quote_print",
                                    "Could not find signature for hold for action hud message left quote print",
                                    hold_for_action_hud_message_before_event_button_name_left_quote,
                                    hold_for_action_hud_message_after_event_button_name_left_quote};
constexpr PieceHook right_quote_hook{"hold_for_action_message_right_quote_print",
                                     "Could not find signature for hold for action hud message right quote print",
                                     hold_for_action_hud_message_before_event_button_name_right_quote,
                                     hold_for_action_hud_message_after_event_button_name_right_quote};

// The bool signature makes the cave read the cancelled flag that the stub leaves in AL; a void one
// would ignore it. The cave must keep the registers, as these stubs do not preserve the game's
// values themselves.
void hook_piece(const PieceHook &piece, std::byte *site) {
    Memory::hook_function(site, Memory::HookBeforeFunction(std::function<bool()>(piece.before)),
                          std::function<void()>(piece.after), cave_keeps_registers);
}

} // namespace

template <>
void EventHandler<HudHoldForActionMessageEvent>::init() {
    static bool installed = false;
    // The flag is set before the side is tested, so on a dedicated server the first call also uses
    // up the only attempt.
    if(!install_once(installed) || get_vornelt_side() != side_client) {
        return;
    }
    // All three places are looked up before the first hook is written, so a missing signature
    // throws while the game's code is still untouched.
    std::byte *const button_name = piece_site(button_name_hook);
    std::byte *const left_quote = piece_site(left_quote_hook);
    std::byte *const right_quote = piece_site(right_quote_hook);
    // The hooks go in one after another, and a failure at a later one does not take back those
    // already placed. The error is thrown again with the event named.
    try {
        hook_piece(button_name_hook, button_name);
        hook_piece(left_quote_hook, left_quote);
        hook_piece(right_quote_hook, right_quote);
    }
    catch(const std::runtime_error &error) {
        throw std::runtime_error(std::string("Could not hook hold for action hud message event: ") + error.what());
    }
}

} // namespace Vornelt::Event

using namespace Vornelt::Event;

// The two text pieces share this entry and differ only in the slice number; they have no button
// record, hence the null.
bool dispatch_hold_for_action_hud_message_before_event(wchar_t **text_slot, std::uint16_t *position,
                                                       std::uint32_t color, std::uint32_t slice) noexcept {
    return dispatch_before(text_slot, position, color, text_slice(slice), nullptr);
}

void dispatch_hold_for_action_hud_message_after_event(wchar_t **text_slot, std::uint16_t *position, std::uint32_t color,
                                                      std::uint32_t slice) noexcept {
    dispatch_after(text_slot, position, color, text_slice(slice), nullptr);
}

// The slice is fixed here because the fourth argument carries the button's record instead of a
// slice number.
bool dispatch_hold_for_action_hud_message_before_event_button_slice(
    wchar_t **text_slot, std::uint16_t *position, std::uint32_t color,
    const HudHoldToActionMessageButton *button) noexcept {
    return dispatch_before(text_slot, position, color, HudHoldForActionMessageSlice::button_name, button);
}

void dispatch_hold_for_action_hud_message_after_event_button_slice(
    wchar_t **text_slot, std::uint16_t *position, std::uint32_t color,
    const HudHoldToActionMessageButton *button) noexcept {
    dispatch_after(text_slot, position, color, HudHoldForActionMessageSlice::button_name, button);
}
