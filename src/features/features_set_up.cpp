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

void set_up_echo_message_command() {
    not_available("echo message command");
}
void set_up_gamepad_pause_button() {
    not_available("gamepad pause button");
}
void set_up_hud_button_prompts() {
    not_available("HUD button prompts");
}
void set_up_map_data_read_warden() {
    not_available("map data read warden");
}
void set_up_extended_limits() {
    not_available("extended limits");
}
void set_up_sound_subtitles() {
    not_available("sound subtitles");
}
void set_up_loading_screen() {
    not_available("loading screen");
}
void set_up_map_textures_preloading() {
    not_available("map textures preloading");
}

} // namespace Vornelt::Features
