// The tick event's raising functions and its debug toggle.
#pragma once

namespace Vornelt::Event {

/// Raises the tick's "before" event; called by the hook ahead of the game's tick.
void tick_event_before_dispatcher() noexcept;

/// Raises the tick's "after" event and measures the time since the previous one; called by the hook
/// once the game's tick has run.
void tick_event_after_dispatcher() noexcept;

/// `debug_tick_event [enable]`: logs every tick event while it is on.
bool debug_tick_event(int argument_count, const char **arguments);

} // namespace Vornelt::Event
