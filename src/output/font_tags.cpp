#include "output/font_tags.hpp"

#include <vornelt/engine/tag.hpp>

#include "engine/tag_data_view.hpp"

namespace Vornelt::FontTags {

namespace {

using Engine::ResourceHandle;

// The globals tag: the interface bitmaps block (its count, then the address of element 0), and in
// its elements the dependencies of the system font, the console font and the HUD globals (a
// dependency's handle lies 0xC after its start).
constexpr std::uint32_t globals_interface_bitmaps = 0x140;
constexpr std::uint32_t interface_bitmaps_system_font_handle = 0x0C;
constexpr std::uint32_t interface_bitmaps_console_font_handle = 0x1C;
constexpr std::uint32_t interface_bitmaps_hud_globals_handle = 0x6C;
// The HUD globals: the dependencies of the large and the small font.
constexpr std::uint32_t hud_globals_large_font_handle = 0x54;
constexpr std::uint32_t hud_globals_small_font_handle = 0x64;
// A font: its heights, its character table (count, then the address of element 0), and in each
// 20-byte character its code and its width.
constexpr std::uint32_t font_ascending_height = 0x04;
constexpr std::uint32_t font_descending_height = 0x06;
constexpr std::uint32_t font_characters = 0x7C;
constexpr std::uint32_t font_character_size = 20;
constexpr std::uint32_t character_code = 0x00;
constexpr std::uint32_t character_width_offset = 0x02;

std::uint32_t address_of(const void *pointer) noexcept {
    return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(pointer));
}

/// The root structure of the tag of a handle, when the map has that tag.
std::optional<std::uint32_t> root_of(ResourceHandle handle) noexcept {
    const Engine::Tag *tag = Engine::get_tag(handle);
    if(tag == nullptr) {
        return std::nullopt;
    }
    return address_of(tag->data);
}

/// The handle at `offset` of the structure at `structure`, when it lies in tag data.
ResourceHandle *handle_at(std::optional<std::uint32_t> structure, std::uint32_t offset) noexcept {
    if(!structure) {
        return nullptr;
    }
    const std::byte *at = Engine::game_tag_data().bytes(std::uint64_t{*structure} + offset, sizeof(ResourceHandle));
    // The game's own tag data, which the caller may read and write.
    return reinterpret_cast<ResourceHandle *>(const_cast<std::byte *>(at));
}

/// Element 0 of the globals tag's interface bitmaps.
std::optional<std::uint32_t> interface_bitmaps() noexcept {
    Engine::Tag *globals = Engine::get_tag("globals\\globals", Engine::TAG_CLASS_GLOBALS);
    if(globals == nullptr) {
        return std::nullopt;
    }
    const Engine::TagDataView tag_data = Engine::game_tag_data();
    const std::uint64_t block = std::uint64_t{address_of(globals->data)} + globals_interface_bitmaps;
    auto count = tag_data.read<std::uint32_t>(block);
    auto first = tag_data.read<std::uint32_t>(block + 4);
    if(!count || !first || *count == 0) {
        return std::nullopt;
    }
    return *first;
}

std::optional<std::uint32_t> hud_globals() noexcept {
    const ResourceHandle *handle = handle_at(interface_bitmaps(), interface_bitmaps_hud_globals_handle);
    return handle != nullptr ? root_of(*handle) : std::nullopt;
}

} // namespace

std::optional<std::int16_t> Font::character_width(std::uint16_t code) const noexcept {
    const Engine::TagDataView tag_data = Engine::game_tag_data();
    for(std::uint32_t i = 0; i < character_count; i++) {
        const std::uint64_t character = std::uint64_t{characters} + std::uint64_t{i} * font_character_size;
        if(tag_data.read<std::uint16_t>(character + character_code) == code) {
            return tag_data.read<std::int16_t>(character + character_width_offset);
        }
    }
    return std::nullopt;
}

std::optional<Font> font(ResourceHandle handle) noexcept {
    const std::optional<std::uint32_t> root = root_of(handle);
    if(!root) {
        return std::nullopt;
    }
    const Engine::TagDataView tag_data = Engine::game_tag_data();
    auto ascending = tag_data.read<std::int16_t>(std::uint64_t{*root} + font_ascending_height);
    auto descending = tag_data.read<std::int16_t>(std::uint64_t{*root} + font_descending_height);
    auto count = tag_data.read<std::uint32_t>(std::uint64_t{*root} + font_characters);
    auto characters = tag_data.read<std::uint32_t>(std::uint64_t{*root} + font_characters + 4);
    if(!ascending || !descending || !count || !characters ||
       (*count != 0 && !tag_data.contains(*characters, std::uint64_t{*count} * font_character_size))) {
        return std::nullopt;
    }
    return Font{*ascending, *descending, *count, *characters};
}

ResourceHandle *tag_handle(const char *path, std::uint32_t tag_class) noexcept {
    Engine::Tag *tag = Engine::get_tag(path, tag_class);
    return tag != nullptr ? &tag->handle : nullptr;
}

ResourceHandle *system_font_handle() noexcept {
    return handle_at(interface_bitmaps(), interface_bitmaps_system_font_handle);
}

ResourceHandle *console_font_handle() noexcept {
    return handle_at(interface_bitmaps(), interface_bitmaps_console_font_handle);
}

ResourceHandle *large_font_handle() noexcept {
    return handle_at(hud_globals(), hud_globals_large_font_handle);
}

ResourceHandle *small_font_handle() noexcept {
    return handle_at(hud_globals(), hud_globals_small_font_handle);
}

} // namespace Vornelt::FontTags
