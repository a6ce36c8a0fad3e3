// The camera event's raising functions and its debug toggle.
#pragma once

namespace Vornelt::Event {

/// Raise the camera event with the time "before" and "after" around the game's reading of its camera
/// data; called by the hook's cave with all registers saved. Each reads the camera record and mode
/// afresh.
void camera_event_before_dispatcher() noexcept;
void camera_event_after_dispatcher() noexcept;

/// `debug_camera_event [enable]`: logs every camera event while it is on.
bool debug_camera_event(int argument_count, const char **arguments);

} // namespace Vornelt::Event
