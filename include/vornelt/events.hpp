// Every event type of the framework.
#pragma once

#include "event/camera.hpp"
#include "event/console_command.hpp"
#include "event/d3d9.hpp"
#include "event/frame.hpp"
#include "event/game_input.hpp"
#include "event/hud_hold_for_action_message.hpp"
#include "event/map_file.hpp"
#include "event/map_load.hpp"
#include "event/network_game_chat_message.hpp"
#include "event/object_damage.hpp"
#include "event/rcon_message.hpp"
#include "event/render.hpp"
#include "event/server_connect.hpp"
#include "event/sound_playback.hpp"
#include "event/tick.hpp"
