// The server connect event: the game client about to connect to a server.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "../api.hpp"
#include "event.hpp"

namespace Vornelt::Event {

/// Copies: nothing a listener writes into them reaches the game or the "after" event.
struct ServerConnectEventArgs {
    /// The server's IPv4 address as the game stores it: the first octet of the dotted form in the
    /// least significant byte.
    std::uint32_t address;

    std::uint16_t port;

    /// The join password, possibly empty.
    std::wstring password;
};

/// Cancellable: a connect cancelled "before" is not made, and no "after" follows. Client only.
class ServerConnectEvent final : public EventData<ServerConnectEvent> {
public:
    ServerConnectEventArgs args;

    ServerConnectEvent(EventTime time, ServerConnectEventArgs args) : EventData(time), args(std::move(args)) {}

    bool cancellable() const override { return true; }
};

/// The dotted decimal text of an IPv4 address as the game stores it, its least significant byte
/// first: 0x0100007F gives "127.0.0.1".
VORNELT_API std::string ip_address_int_to_string(std::uint32_t address);

} // namespace Vornelt::Event

VORNELT_DECLARE_EVENT_TYPE(ServerConnectEvent)
