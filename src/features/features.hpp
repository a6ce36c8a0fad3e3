// The features' set-up functions, called once by start-up: the echo command on both sides, then the
// eight client features in this order.
#pragma once

namespace Vornelt::Features {

void set_up_echo_message_command();

void set_up_gamepad_pause_button();
void set_up_hud_button_prompts();
void set_up_map_data_read_warden();
void set_up_extended_limits();
void set_up_sound_subtitles();
void set_up_tag_data_importing();
void set_up_loading_screen();
void set_up_map_textures_preloading();

} // namespace Vornelt::Features
