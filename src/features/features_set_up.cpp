// The features that this build of the framework does not carry yet: each reports itself as not
// available on the debug stream, so the log shows what start-up set up and in which order.
#include "features/features.hpp"

#include <vornelt/logger.hpp>

namespace Vornelt::Features {

namespace {
void not_available(const char *feature) {
    logger.debug.logger_stream_print_formatted("{}: not available", feature);
}
} // namespace

void set_up_loading_screen() {
    not_available("loading screen");
}
void set_up_map_textures_preloading() {
    not_available("map textures preloading");
}

} // namespace Vornelt::Features
