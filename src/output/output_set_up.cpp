// On-screen text and subtitles are not part of this build of the framework yet.
#include "output/output_set_up.hpp"

#include <vornelt/logger.hpp>

namespace Vornelt {

void set_up_text_hook() {
    logger.debug.logger_stream_print_line("text hook: not available");
}

void set_up_subtitles() {
    logger.debug.logger_stream_print_line("subtitles: not available");
}

} // namespace Vornelt
