// What reaches the game from the network, as C++ sees it: the game's handling of received messages
// (network_code.S).
#pragma once

extern "C" {
// network_code.S
/// The client's rcon routine, which prints the message's text in the console.
void game_network_rcon_message(const char *text);
}
