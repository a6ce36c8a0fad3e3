/*
 * Forwards each message as one line to the framework's logger, through its warning or its debug
 * stream.
 */
#include "features/tag_importing/map_cache_log.hpp"

#include <vornelt/logger.hpp>

namespace Vornelt::Features {

void log_map_cache_warning(std::string_view text) {
    logger.warning.logger_stream_print_line(text);
}

void log_map_cache_debug(std::string_view text) {
    logger.debug.logger_stream_print_line(text);
}

} // namespace Vornelt::Features
