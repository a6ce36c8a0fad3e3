// The HUD hold-for-action message event: raised around the printing of each of the three pieces
// of the game client's hold-for-action prompt.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "../engine/types.hpp"
#include "../engine/user_interface.hpp"
#include "event.hpp"

namespace Vornelt::Event {

/// Which piece of the prompt is printed.
enum class HudHoldForActionMessageSlice : std::uint32_t {
    left_quote = 1,  ///< the text before the button's name
    right_quote = 2, ///< the text after it
    button_name = 3, ///< the button's name
};

/// The game's 12-byte record of the button to hold, copied as it lies in the game's memory.
struct HudHoldToActionMessageButton {
    enum Kind : std::uint16_t {
        KIND_BUTTON = 0,
        KIND_AXIS = 1,
    };

    Engine::InputDevice device;
    std::uint16_t unread_2;
    Kind kind;

    /// The button or axis index.
    std::uint16_t index;

    /// 1 for the positive axis direction, any other value for the negative one.
    std::uint16_t direction;
    std::uint16_t unread_a;
};
static_assert(sizeof(HudHoldToActionMessageButton) == 12);

/// At the time before, `offset`, `text` and the cancelled flag flow back into the game; changes to
/// `color` and `button` reach later listeners only.
struct HudHoldForActionMessageEventArgs {
    HudHoldForActionMessageSlice slice;

    /// Where the game prints the piece.
    Engine::Point2DInt offset;

    /// The piece's colour as the game passes it.
    Engine::ColorARGBInt color;

    /// A copy of the piece's text.
    std::wstring text;

    /// Engaged for the button name piece only.
    std::optional<HudHoldToActionMessageButton> button;
};

/// Cancellable: a piece cancelled "before" is not printed, and no "after" follows. Client only.
class HudHoldForActionMessageEvent final : public EventData<HudHoldForActionMessageEvent> {
public:
    HudHoldForActionMessageEventArgs args;

    HudHoldForActionMessageEvent(EventTime time, HudHoldForActionMessageEventArgs args)
        : EventData(time), args(std::move(args)) {}

    bool cancellable() const override { return true; }
};

} // namespace Vornelt::Event

VORNELT_DECLARE_EVENT_TYPE(HudHoldForActionMessageEvent)
