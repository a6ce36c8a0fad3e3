// The game client's connection to a server, as C++ sees it: the records that the game hands its connect
// function, and what that function does here (it records the attempt; the stand-in has no network).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Standin {

/// The game's IPv4 address of the dotted text "a.b.c.d" (each part 0 to 255): a in the least
/// significant byte. Nothing for any other text.
std::optional<std::uint32_t> parse_ipv4_address(std::string_view text);

/// What the scenario command `connect ADDRESS PORT [PASSWORD]` does: the client connects to the server
/// at the address and port with the password (UTF-8), through the game's connect path. True when the
/// game's connect function ran. The dedicated server connects nowhere.
bool game_connect(std::uint32_t address, std::uint16_t port, std::string_view password);

} // namespace Standin

extern "C" {
// Called from client_code.S: the game's connect function, with its two records. Returns 0: the
// connection is never made.
std::uint32_t standin_network_connect(const std::uint8_t *address_record, const wchar_t *password_record) noexcept;
}
