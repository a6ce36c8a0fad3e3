// The hand-written game-call stubs of the network game (network_game_asm.S), exported under their
// plain names. Each does nothing, returning 0 where it returns a value, when its game function is absent.
#pragma once

#include <cstdint>

#include <vornelt/api.hpp>

extern "C" {
VORNELT_API std::uint32_t network_game_encode_message_asm(void *buffer, std::int32_t a, std::uint32_t type,
                                                          std::uint32_t b, const void *message, std::uint32_t c,
                                                          std::uint32_t d, std::uint32_t e);
/// `header_argument`: the address of a word that holds the header's address. Returns the game's EAX,
/// its success in AL.
VORNELT_API std::uint32_t network_game_decode_message_asm(void *decoded_message, void *header_argument);
VORNELT_API void network_game_server_send_message_to_all_machines_asm(const void *data, std::uint32_t size,
                                                                      std::uint32_t flag_1, std::uint32_t flag_2,
                                                                      std::uint32_t flag_3, std::uint32_t flag_4,
                                                                      std::int32_t final_value);
VORNELT_API void network_game_server_send_message_to_machine_asm(std::int32_t machine, const void *data,
                                                                 std::uint32_t size, std::uint32_t flag_1,
                                                                 std::uint32_t flag_2, std::uint32_t flag_3,
                                                                 std::uint32_t flag_4, std::int32_t final_value);
VORNELT_API void network_game_client_send_chat_message_asm(std::int32_t chat_type, const wchar_t *text);
VORNELT_API void network_game_client_send_message_asm(const void *data, std::uint32_t size);
}
