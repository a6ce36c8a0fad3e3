// The game client's connection to a server: the address and password records that the game builds
// and hands its connect function (client_code.S), and the attempt recorded in the transcript.
#include "connection.hpp"

#include <windows.h>

#include <charconv>
#include <cstring>
#include <vector>

#include "../transcript.hpp"
#include "wide_text.hpp"

namespace {

// The address record: the IPv4 address at 0, the port at 0x12.
constexpr std::size_t address_record_port = 0x12;
// The port's two bytes at 0x12 end the record: 0x12 + 2 = 0x14.
constexpr std::size_t address_record_size = 0x14;

std::string ip_text(std::uint32_t address) {
    return std::to_string(address & 0xFF) + "." + std::to_string((address >> 8) & 0xFF) + "." +
           std::to_string((address >> 16) & 0xFF) + "." + std::to_string(address >> 24);
}

} // namespace

extern "C" {
#ifdef STANDIN_CLIENT
// client_code.S
std::uint8_t game_connect_to_server(const std::uint8_t *address_record, const wchar_t *password_record);
#endif
}

namespace Standin {

std::optional<std::uint32_t> parse_ipv4_address(std::string_view text) {
    std::uint32_t address = 0;
    const char *at = text.data();
    const char *end = text.data() + text.size();
    for(int part = 0; part < 4; ++part) {
        if(part != 0) {
            if(at == end || *at != '.') {
                return std::nullopt;
            }
            ++at;
        }
        unsigned value = 0;
        const auto [next, error] = std::from_chars(at, end, value);
        // An empty part, a sign or a space fails in from_chars itself. The length limit also turns
        // away "0001", whose value would fit, while "010" passes as decimal 10.
        if(error != std::errc() || next == at || next - at > 3 || value > 255) {
            return std::nullopt;
        }
        address |= value << (8 * part);
        at = next;
    }
    // Text left after the fourth part, as in "1.2.3.4.5", makes the whole address invalid.
    return at == end ? std::optional(address) : std::nullopt;
}

bool game_connect(std::uint32_t address, std::uint16_t port, std::string_view password) {
#ifdef STANDIN_CLIENT
    // Zeroed first, so the bytes between the address and the port are 0.
    std::uint8_t address_record[address_record_size] = {};
    std::memcpy(address_record, &address, sizeof(address));
    std::memcpy(address_record + address_record_port, &port, sizeof(port));
    // The password's record: a word of its own, then the text.
    std::vector<wchar_t> password_record(1, L'\0');
    const std::wstring text = wide_from_utf8(password);
    // The text starts at element 1, where standin_network_connect reads it, and needs the
    // terminating zero added next.
    password_record.insert(password_record.end(), text.begin(), text.end());
    password_record.push_back(L'\0');
    transcript_printf("game connect %s:%u", ip_text(address).c_str(), port);
    // The result is dropped: true from here means that the call was made, not that a connection
    // exists.
    game_connect_to_server(address_record, password_record.data());
    return true;
#else
    transcript_printf("game connect %s:%u: the dedicated server connects to no server", ip_text(address).c_str(), port);
    (void)password;
    return false;
#endif
}

} // namespace Standin

// Unpacks the layout that game_connect builds, so offsets must change in both together.
std::uint32_t standin_network_connect(const std::uint8_t *address_record, const wchar_t *password_record) noexcept {
    std::uint32_t address;
    std::uint16_t port;
    std::memcpy(&address, address_record, sizeof(address));
    std::memcpy(&port, address_record + address_record_port, sizeof(port));
    Standin::transcript_printf("network connect %s:%u, password \"%s\": no network", ip_text(address).c_str(), port,
                               Standin::utf8_from_wide(password_record + 1).c_str());
    return 0;
}
