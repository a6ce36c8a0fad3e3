#include "event/game_dispatch.hpp"

#include <vornelt/logger.hpp>

namespace Vornelt::Event {

void log_hook_failure(std::string_view prefix, const char *text) noexcept {
    try {
        logger.error.logger_stream_print_formatted("{}{}", prefix, text);
    }
    catch(...) {
        // Nothing is left to report it with; the game goes on.
    }
}

} // namespace Vornelt::Event
