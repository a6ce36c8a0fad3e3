/*
 * Sets up no plugins; it only logs that they are unavailable.
 */
#include "plugins/plugins_set_up.hpp"

#include <vornelt/logger.hpp>

namespace Vornelt::Plugins {

void set_up_plugins() {
    logger.debug.logger_stream_print_line("plugins: not available");
}

} // namespace Vornelt::Plugins
