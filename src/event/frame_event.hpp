// The frame event's raising functions.
#pragma once

namespace Vornelt::Event {

/// Raise the frame event with the time "before", ahead of the game's call of its frame routine, and
/// with the time "after", from inside that routine. Called by the hooks' caves with all registers
/// saved.
void frame_event_before_dispatcher() noexcept;
void frame_event_after_dispatcher() noexcept;

} // namespace Vornelt::Event
