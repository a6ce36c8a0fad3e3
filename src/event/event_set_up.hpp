// The events' set-up at start-up: the hooks of the events installed then, their debug toggles, and the
// first-tick listener that installs the rest.
#pragma once

namespace Vornelt::Event {

void set_up_events();

} // namespace Vornelt::Event
