#include "output/font_tags.hpp"

#include <vornelt/engine/tag.hpp>

#include "engine/tag_data/tag_data_spaces.hpp"
#include "engine/tag_definitions/tag_definitions.hpp"

namespace Vornelt::FontTags {

namespace {

using Engine::ResourceHandle;
using namespace Engine::TagDefinitions;

std::uint64_t address_of(const void *pointer) noexcept {
    return reinterpret_cast<std::uintptr_t>(pointer);
}

/// The root structure of a tag, when the map has the tag and the root lies in its tag data.
template <typename T>
T *root_of(const Engine::Tag *tag) noexcept {
    return tag != nullptr ? Engine::loaded_tag_data().structure<T>(address_of(tag->data)) : nullptr;
}

/// Element 0 of a block, when it lies in tag data.
template <typename T>
T *first_element(const Engine::TagReflexive<T> &block) noexcept {
    return block.count != 0 ? Engine::loaded_tag_data().structure<T>(address_of(block.elements)) : nullptr;
}

GlobalsInterfaceBitmaps *interface_bitmaps() noexcept {
    const auto *globals = root_of<Globals>(Engine::get_tag("globals\\globals", Engine::TAG_CLASS_GLOBALS));
    return globals != nullptr ? first_element(globals->interface_bitmaps) : nullptr;
}

HudGlobals *hud_globals() noexcept {
    const GlobalsInterfaceBitmaps *bitmaps = interface_bitmaps();
    return bitmaps != nullptr ? root_of<HudGlobals>(Engine::get_tag(bitmaps->hud_globals.tag_handle)) : nullptr;
}

} // namespace

std::int16_t Font::line_height() const noexcept {
    return static_cast<std::int16_t>(tag->ascending_height + tag->descending_height);
}

std::optional<std::int16_t> Font::character_width(std::uint16_t code) const noexcept {
    for(std::uint32_t i = 0; i < tag->characters.count; i++) {
        if(tag->characters.elements[i].character == code) {
            return tag->characters.elements[i].character_width;
        }
    }
    return std::nullopt;
}

std::optional<Font> font(ResourceHandle handle) noexcept {
    const auto *font = root_of<Engine::TagDefinitions::Font>(Engine::get_tag(handle));
    if(font == nullptr || (font->characters.count != 0 &&
                           !Engine::loaded_tag_data().contains(address_of(font->characters.elements),
                                                               std::uint64_t{font->characters.count} * sizeof(FontCharacter)))) {
        return std::nullopt;
    }
    return Font{font};
}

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
