#include <vornelt/engine/sound.hpp>

#include <stdexcept>

#include <vornelt/engine/tag.hpp>

#include "engine/signature_access.hpp"
#include "engine/user_interface_asm.hpp"

namespace Vornelt::Engine {

namespace {

constexpr std::size_t sound_globals_master_volume = 0xB78;

} // namespace

void play_sound(ResourceHandle sound_tag) {
    const Tag *tag = sound_tag.is_none() ? nullptr : get_tag(sound_tag);
    if(tag == nullptr || tag->primary_class != TAG_CLASS_SOUND) {
        throw std::runtime_error("Invalid sound tag");
    }
    play_sound_asm(sound_tag.handle);
}

std::uint8_t get_master_volume() noexcept {
    static const std::byte *sound_globals = stored_address(Memory::get_signature("master_volume"));
    return sound_globals != nullptr ? static_cast<std::uint8_t>(sound_globals[sound_globals_master_volume]) : 0;
}

} // namespace Vornelt::Engine
