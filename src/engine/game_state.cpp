// The game's other state tables, the pause flag and the camera.
#include <cstring>

#include <vornelt/engine/game_state.hpp>

#include "engine/signature_access.hpp"

namespace Vornelt::Engine {

void *get_antenna_table() noexcept {
    static PointedValue table("antenna_table_address");
    return table.get();
}

void *get_decal_table() noexcept {
    static PointedValue table("decal_table_address");
    return table.get();
}

void *get_effect_table() noexcept {
    static PointedValue table("effect_table_address");
    return table.get();
}

void *get_flag_table() noexcept {
    static PointedValue table("flag_table_address");
    return table.get();
}

void *get_light_table() noexcept {
    static PointedValue table("light_table_address");
    return table.get();
}

void *get_particle_table() noexcept {
    static PointedValue table("particle_table_address");
    return table.get();
}

bool game_paused() noexcept {
    // The pause state is the byte at 2 of the record that the signature points at, read at every call.
    static const Memory::Signature *signature = Memory::get_signature("game_paused_flag_address");
    const std::byte *state = pointed_value(signature);
    return state != nullptr && state[2] != std::byte{0};
}

CameraType get_camera_type() noexcept {
    static const std::byte *director = stored_address(Memory::get_signature("camera_type"));
    std::uint16_t type = CAMERA_FIRST_PERSON;
    if(director != nullptr) {
        std::memcpy(&type, director + 0x56, sizeof(type));
    }
    return static_cast<CameraType>(type);
}

CameraData &get_camera_data() noexcept {
    // The signature's operand addresses the camera position's z, 8 bytes into the camera data.
    static CameraData *camera = [] {
        static CameraData unread{};
        std::byte *z = stored_address(Memory::get_signature("camera_coord"));
        return z != nullptr ? reinterpret_cast<CameraData *>(z - 8) : &unread;
    }();
    return *camera;
}

} // namespace Vornelt::Engine
