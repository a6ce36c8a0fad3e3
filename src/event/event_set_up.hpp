// The events' set-up at start-up: the hooks of the events installed then, their debug toggles, and the
// first-tick listener that installs the rest.
#pragma once

namespace Vornelt::Event {

/// Runs the installers of the events hooked at start-up, in their fixed order, and adds the deferred
/// installer: a tick listener at the priority default that installs the Direct3D 9 and chat message
/// events on the first tick and then removes itself. An installer's error is left to start-up.
void set_up_events();

} // namespace Vornelt::Event
