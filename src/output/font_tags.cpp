/*
 * Looks up fonts in the tags of the loaded map. The system and console font handles come from the
 * globals tag's interface bitmaps; the large and small ones lie one step further, in the HUD
 * globals tag that those bitmaps refer to. Each lookup starts again from the loaded tag data and
 * keeps nothing between calls, and a missing link in the chain gives null or an empty optional.
 */
#include "output/font_tags.hpp"

#include <vornelt/engine/tag.hpp>

#include "engine/tag_data/tag_data_access.hpp"
#include "engine/tag_definitions/tag_definitions.hpp"

namespace Vornelt::FontTags {

namespace {

using Engine::ResourceHandle;
using namespace Engine::TagDefinitions;

/// The first interface bitmaps element of the globals tag, where the map has it in its tag data.
GlobalsInterfaceBitmaps *interface_bitmaps() noexcept {
    const Engine::TagDataSpaces tag_data = Engine::loaded_tag_data();
    const auto globals = Engine::tag_root_of<Globals>(
        tag_data, Engine::get_tag("globals\\globals", Engine::TAG_CLASS_GLOBALS), Engine::TAG_CLASS_NONE);
    return globals ? Engine::block_element(tag_data, globals->interface_bitmaps, 0).get() : nullptr;
}

HudGlobals *hud_globals() noexcept {
    const GlobalsInterfaceBitmaps *bitmaps = interface_bitmaps();
    if(bitmaps == nullptr) {
        return nullptr;
    }
    return Engine::tag_root_of<HudGlobals>(Engine::loaded_tag_data(), bitmaps->hud_globals.tag_handle,
                                           Engine::TAG_CLASS_NONE)
        .get();
}

} // namespace

std::int16_t Font::line_height() const noexcept {
    // The sum of two heights is computed as int, hence the cast back to 16 bits.
    return static_cast<std::int16_t>(tag->ascending_height + tag->descending_height);
}

// Scans the characters in order, so the first entry with the code wins, and a code the font lacks
// gives no width rather than 0.
std::optional<std::int16_t> Font::character_width(std::uint16_t code) const noexcept {
    for(const FontCharacter &character : characters) {
        if(character.character == code) {
            return character.character_width;
        }
    }
    return std::nullopt;
}

std::optional<Font> font(ResourceHandle handle) noexcept {
    const Engine::TagDataSpaces tag_data = Engine::loaded_tag_data();
    // The tag's Font is qualified because plain Font here means this namespace's own type, the one
    // returned.
    const auto font = Engine::tag_root_of<const Engine::TagDefinitions::Font>(tag_data, handle, Engine::TAG_CLASS_NONE);
    if(!font) {
        return std::nullopt;
    }
    const auto characters = Engine::block_elements(tag_data, font->characters);
    // A font whose character block cannot be resolved is refused as a whole, so callers never get
    // a Font without a valid character list.
    if(!characters) {
        return std::nullopt;
    }
    return Font{font.get(), *characters};
}

// Gives the address of the handle inside the tag itself, not a copy, so writing through it changes
// the tag.
ResourceHandle *tag_handle(const char *path, std::uint32_t tag_class) noexcept {
    Engine::Tag *tag = Engine::get_tag(path, tag_class);
    return tag != nullptr ? &tag->handle : nullptr;
}

ResourceHandle *system_font_handle() noexcept {
    GlobalsInterfaceBitmaps *bitmaps = interface_bitmaps();
    return bitmaps != nullptr ? &bitmaps->font_system.tag_handle : nullptr;
}

ResourceHandle *console_font_handle() noexcept {
    GlobalsInterfaceBitmaps *bitmaps = interface_bitmaps();
    return bitmaps != nullptr ? &bitmaps->font_terminal.tag_handle : nullptr;
}

ResourceHandle *large_font_handle() noexcept {
    HudGlobals *hud = hud_globals();
    return hud != nullptr ? &hud->single_player_font.tag_handle : nullptr;
}

ResourceHandle *small_font_handle() noexcept {
    HudGlobals *hud = hud_globals();
    return hud != nullptr ? &hud->multi_player_font.tag_handle : nullptr;
}

} // namespace Vornelt::FontTags
