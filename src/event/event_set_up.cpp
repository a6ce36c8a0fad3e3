#include "event/event_set_up.hpp"

#include <vornelt/logger.hpp>

namespace Vornelt::Event {

void set_up_events() {
    logger.debug.logger_stream_print_line("event hooks: not available");
}

} // namespace Vornelt::Event
