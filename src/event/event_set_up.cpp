#include "event/event_set_up.hpp"

namespace Vornelt::Event {

void set_up_events() {
    // No event hooks the game yet.
}

} // namespace Vornelt::Event
