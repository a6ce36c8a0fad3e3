#include "output/screen.hpp"

#include <cstdint>
#include <cstring>

#include <vornelt/memory/signature.hpp>

#include "engine/signature_access.hpp"

namespace Vornelt {

// The game's resolution record (height, then width, 16 bits each) is read here until the rasterizer
// access of the engine offers it.
ScreenSize screen_size() noexcept {
    static const std::byte *record = Engine::stored_address(Memory::get_signature("resolution"));
    if(record == nullptr) {
        return {0, 0};
    }
    std::uint16_t height;
    std::uint16_t width;
    std::memcpy(&height, record, sizeof(height));
    std::memcpy(&width, record + 2, sizeof(width));
    return {width, height};
}

} // namespace Vornelt
