// What on-screen text reads of the loaded map's tags: font tags (heights and character widths), and
// the handles of the generic fonts in the globals tag and its HUD globals. Every structure is found
// inside the loaded map's tag data (its region, or the tag data that tag importing brought in) before
// it is read, so a map with a broken font never leads a reader outside its tag data.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include <vornelt/engine/types.hpp>

namespace Vornelt::Engine::TagDefinitions {
struct Font;
struct FontCharacter;
} // namespace Vornelt::Engine::TagDefinitions

namespace Vornelt::FontTags {

/// A font tag of the loaded map whose character table lies in tag data.
struct Font {
    const Engine::TagDefinitions::Font *tag;
    std::span<const Engine::TagDefinitions::FontCharacter> characters;

    /// Its ascending and descending heights as a 16-bit sum.
    std::int16_t line_height() const noexcept;

    /// The width of the first character of the table with that code; nullopt when there is none.
    std::optional<std::int16_t> character_width(std::uint16_t code) const noexcept;
};

/// The font tag of a handle; nullopt when the map has no such tag, when its root lies outside the tag
/// data (an indexed tag's data address of at most 0xFFFF among them), or when its character table
/// does not lie in the tag data.
std::optional<Font> font(Engine::ResourceHandle handle) noexcept;

/// The handle of a tag's array entry, found by path and class; null when the map has no such tag.
Engine::ResourceHandle *tag_handle(const char *path, std::uint32_t tag_class) noexcept;

/// The handles that the globals tag "globals\globals" names in the first element of its interface
/// bitmaps: the system font, the console font; null when the map lacks them.
Engine::ResourceHandle *system_font_handle() noexcept;
Engine::ResourceHandle *console_font_handle() noexcept;

/// The handles that the HUD globals tag named by those interface bitmaps holds: the large font (for
/// single player), the small font (for multiplayer); null when the map lacks them.
Engine::ResourceHandle *large_font_handle() noexcept;
Engine::ResourceHandle *small_font_handle() noexcept;

} // namespace Vornelt::FontTags
