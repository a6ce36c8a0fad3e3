// The game's network game: the server type and the server information with its player slots.
#include <vornelt/engine/network_game.hpp>

#include <cstring>

#include "engine/signature_access.hpp"

namespace Vornelt::Engine {

NetworkGameServerType network_game_get_server_type() noexcept {
    // The server type's address is the operand 3 bytes into the signature.
    static const std::byte *server_type = [] {
        const Memory::Signature *signature = Memory::get_signature("server_type");
        return signature != nullptr ? read_address(signature->data() + 3) : nullptr;
    }();
    std::uint16_t type = NETWORK_GAME_SERVER_NONE;
    if(server_type != nullptr) {
        std::memcpy(&type, server_type, sizeof(type));
    }
    return static_cast<NetworkGameServerType>(type);
}

NetworkGameServerInfo *network_game_get_server() noexcept {
    auto information = [](const char *signature) {
        std::byte *address = stored_address(Memory::get_signature(signature));
        return address != nullptr ? reinterpret_cast<NetworkGameServerInfo *>(address - 8) : nullptr;
    };
    switch(network_game_get_server_type()) {
        case NETWORK_GAME_SERVER_DEDICATED: {
            static NetworkGameServerInfo *client = information("server_info_client");
            return client;
        }
        case NETWORK_GAME_SERVER_LOCAL: {
            static NetworkGameServerInfo *host = information("server_info_host");
            return host;
        }
        default:
            return nullptr;
    }
}

NetworkGameServerPlayer *NetworkGameServerInfo::get_player(ResourceHandle player) noexcept {
    for(NetworkGameServerPlayer &slot : players) {
        if(slot.player_index == player.index()) {
            return &slot;
        }
    }
    return nullptr;
}

} // namespace Vornelt::Engine
