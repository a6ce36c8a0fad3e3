/*
 * Makes Direct3D fonts that stand in for the map's font tags: a slot per generic font, filled from
 * the settings, and a list of custom overrides keyed by tag handle. set_up_fonts finds D3DX and
 * adds two listeners: the end-scene one makes the fonts, and the reset one releases them, so that
 * a later end scene makes them anew. font_device links the two: while it is null no override font
 * exists and custom overrides are only recorded. Lookups take a generic font or a tag handle;
 * get_font_pixel_height falls back to the tag when there is no override.
 */
#include <windows.h>
#include <d3dx9.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include <vornelt/config.hpp>
#include <vornelt/engine/rasterizer.hpp>
#include <vornelt/engine/tag.hpp>
#include <vornelt/events.hpp>
#include <vornelt/ini.hpp>
#include <vornelt/log_safe_text.hpp>
#include <vornelt/logger.hpp>
#include <vornelt/output/d3dx_font.hpp>

#include "output/font_overrides.hpp"
#include "output/font_tags.hpp"
#include "output/text_queue.hpp"

// Null until set_up_fonts has looked up the export; it stays null when overrides are switched off
// or the library cannot be loaded, and create_font then leaves its font null.
D3DXCreateFontFunction D3DXCreateFontFN = nullptr;

// Every override font is made through this export, which plugins may import as D3DX's own. Before
// the font set-up has found D3DX it makes no font.
extern "C" VORNELT_API HRESULT WINAPI D3DXCreateFontA(IDirect3DDevice9 *device, INT height, UINT width, UINT weight,
                                                      UINT mip_levels, WINBOOL italic, DWORD character_set,
                                                      DWORD output_precision, DWORD quality, DWORD pitch_and_family,
                                                      const char *face_name, ID3DXFont **font) {
    if(D3DXCreateFontFN == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    return D3DXCreateFontFN(device, height, width, weight, mip_levels, italic, character_set, output_precision, quality,
                            pitch_and_family, face_name, font);
}

namespace Vornelt {

namespace {

using Engine::ResourceHandle;

/// The override of a generic font.
struct GenericFontSlot {
    ID3DXFont *font = nullptr;
    // In screen pixels, already scaled for the resolution at which the font was made.
    OverrideFontOffsets offsets;
};

constexpr std::size_t generic_font_count = 6;

/// The generic fonts by the names of their settings, in the order in which their fonts are made.
struct GenericFontName {
    GenericFont font;
    const char *name;
};
constexpr std::array<GenericFontName, generic_font_count> generic_font_names = {{
    {GENERIC_FONT_SYSTEM, "system"},
    {GENERIC_FONT_CONSOLE, "console"},
    {GENERIC_FONT_SMALL, "small"},
    {GENERIC_FONT_LARGE, "large"},
    {GENERIC_FONT_SMALLER, "smaller"},
    {GENERIC_FONT_TICKER, "ticker"},
}};

/// The order in which a reset lets the generic fonts go.
constexpr std::array<GenericFont, generic_font_count> release_order = {
    GENERIC_FONT_SMALL,  GENERIC_FONT_LARGE,   GENERIC_FONT_CONSOLE,
    GENERIC_FONT_SYSTEM, GENERIC_FONT_SMALLER, GENERIC_FONT_TICKER,
};

// Indexed by the value of the GenericFont, not by the position in generic_font_names.
std::array<GenericFontSlot, generic_font_count> generic_slots;
// At most one entry per tag handle. Entries outlive a device reset with a null font, and only
// clear_custom_font_overrides removes them.
std::vector<CustomFontOverride> custom_overrides;
bool font_override_enabled = false;
IDirect3DDevice9 *font_device = nullptr; ///< the device the override fonts were made for

GenericFontSlot &slot_of(GenericFont font) {
    return generic_slots.at(static_cast<std::size_t>(font));
}

int screen_height() noexcept {
    return Engine::get_resolution().height;
}

/// A size in canvas units as screen pixels.
std::int32_t scaled_size(std::int32_t size, int height) noexcept {
    // Truncates toward zero: size 12 gives 27 pixels at height 1080, and at height 768 it gives 19
    // (from 19.2).
    return static_cast<std::int32_t>(std::trunc(static_cast<double>(size) * height / 480.0));
}

/// A text or shadow offset in canvas units as screen pixels: half the scale of a size.
std::int32_t scaled_offset(std::int32_t offset, int height) noexcept {
    // Offset 2 at height 1080 gives 2 (from 2.25); offset 1 at height 480 gives 0 (from 0.5).
    return static_cast<std::int32_t>(std::trunc(static_cast<double>(offset) * height / 480.0 * 0.5));
}

/// Makes a font into `font`, which stays null when D3DX makes none. A height of 0 pixels would make
/// a font of D3DX's own choosing: that is refused.
void create_font(IDirect3DDevice9 *device, std::int32_t height, std::int32_t weight, const std::string &family,
                 ID3DXFont *&font) {
    // The old pointer is overwritten without being released, so it must own no font on entry.
    font = nullptr;
    if(height == 0) {
        logger.warning.logger_stream_print_formatted("The font {} of height 0 is not made", family);
        return;
    }
    if(D3DXCreateFontFN == nullptr) {
        return;
    }
    // The result code is not looked at: a failure shows as the null set above.
    D3DXCreateFontA(device, height, 0, static_cast<UINT>(weight), 1, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                    ANTIALIASED_QUALITY, 0, family.c_str(), &font);
}

void release(ID3DXFont *&font) noexcept {
    if(font != nullptr) {
        font->Release();
        font = nullptr;
    }
}

/// Every queued text of `tag` takes `font` as its override font.
void give_queued_texts(ResourceHandle tag, ID3DXFont *font) noexcept {
    for(Text &text : text_queue()) {
        if(text.font_tag == tag) {
            text.override_font = font;
        }
    }
}

/// The generic font's override settings, read in their order, with the font made for `device`.
void create_generic_font(const Config::Ini &settings, const GenericFontName &generic, IDirect3DDevice9 *device,
                         int height) {
    // For "small" the keys read "font_override.small_font_size" and so on.
    const std::string prefix = std::string("font_override.") + generic.name;
    auto integer = [&](const char *suffix, long fallback) {
        return static_cast<std::int32_t>(settings.get_value_long((prefix + suffix).c_str()).value_or(fallback));
    };
    // A font that is not switched on keeps its null slot, so get_override_font finds none for it.
    if(!settings.get_value_bool((prefix + "_font_override").c_str()).value_or(false)) {
        return;
    }
    const std::int32_t size = integer("_font_size", 12);
    const std::int32_t weight = integer("_font_weight", 400);
    const std::string family = settings.get_value_string((prefix + "_font_family").c_str()).value_or("Arial");
    const std::int32_t shadow_x = integer("_font_shadow_offset_x", 2);
    const std::int32_t shadow_y = integer("_font_shadow_offset_y", 2);
    const std::int32_t offset_x = integer("_font_offset_x", 0);
    const std::int32_t offset_y = integer("_font_offset_y", 0);
    GenericFontSlot &slot = slot_of(generic.font);
    // Text offsets come first and shadow offsets second, the reverse of the order in which they
    // are read above.
    slot.offsets = {scaled_offset(offset_x, height), scaled_offset(offset_y, height), scaled_offset(shadow_x, height),
                    scaled_offset(shadow_y, height)};
    create_font(device, scaled_size(size, height), weight, family, slot.font);
}

[[noreturn]] void end_with_font_error(const std::string &message) {
    logger.error.logger_stream_print_line(message.c_str());
    // The message goes in as an argument, so a percent sign in a file name is not taken for a
    // format.
    show_error_box("Font error: %s", message.c_str());
    std::exit(1);
}

/// Registers the ".otf", ".ttf" and ".ttc" files of the folder "fonts" as private fonts of the
/// process. A file that cannot be registered, or a folder that cannot be read, ends the process.
void register_private_fonts() {
    const std::filesystem::path folder = L"fonts";
    std::error_code error;
    // A missing folder is no error: there is nothing to register.
    if(!std::filesystem::is_directory(folder, error)) {
        return;
    }
    std::vector<std::filesystem::path> fonts;
    try {
        for(const auto &entry : std::filesystem::directory_iterator(folder)) {
            const std::u8string extension = entry.path().extension().u8string();
            // The comparison is case-sensitive, so a file ending in ".TTF" is passed over.
            // Subfolders are not searched.
            if(entry.is_regular_file() && (extension == u8".otf" || extension == u8".ttf" || extension == u8".ttc")) {
                fonts.push_back(entry.path());
            }
        }
    }
    catch(const std::exception &) {
        end_with_font_error("Failed to iterate through font directory.");
    }
    for(const std::filesystem::path &font : fonts) {
        const std::u8string path = font.u8string();
        // The file's name as a log line shows it.
        const std::string text = TextEncoding::log_safe_text(std::string(path.begin(), path.end()));
        logger.info.logger_stream_print_formatted("Loading font {}...", text);
        // The call returns the number of fonts added, so 0 means failure. The original wide path
        // is used here; the log-safe text serves the messages only.
        if(AddFontResourceExW(font.c_str(), FR_PRIVATE, nullptr) == 0) {
            end_with_font_error("Failed to load " + text + ".\nMake sure this is a valid font.");
        }
    }
}

} // namespace

// Looked up anew at each call. When the tag exists, the reference leads to the handle in the map's
// own data, so a write through it changes that handle, and it must not be kept beyond the map.
ResourceHandle &get_generic_font(GenericFont font) noexcept {
    // What a map that lacks the font's tags gives: none, whatever a caller wrote into it before.
    static ResourceHandle missing;
    auto found = [](ResourceHandle *handle) -> ResourceHandle & {
        missing = ResourceHandle{ResourceHandle::none};
        return handle != nullptr ? *handle : missing;
    };
    if(font == GENERIC_FONT_SMALLER) {
        if(ResourceHandle *gamespy = FontTags::tag_handle("ui\\gamespy", Engine::TAG_CLASS_FONT)) {
            return *gamespy;
        }
        // Without a gamespy tag, "smaller" is the small font; likewise, without a ticker tag,
        // "ticker" is the console font below.
        font = GENERIC_FONT_SMALL;
    }
    if(font == GENERIC_FONT_TICKER) {
        if(ResourceHandle *ticker = FontTags::tag_handle("ui\\ticker", Engine::TAG_CLASS_FONT)) {
            return *ticker;
        }
        font = GENERIC_FONT_CONSOLE;
    }
    switch(font) {
    case GENERIC_FONT_CONSOLE:
        return found(FontTags::console_font_handle());
    case GENERIC_FONT_SYSTEM:
        return found(FontTags::system_font_handle());
    case GENERIC_FONT_LARGE:
        return found(FontTags::large_font_handle());
    // Takes the small font and also a value outside the enumeration.
    default:
        return found(FontTags::small_font_handle());
    }
}

GenericFont generic_font_from_string(const char *name) noexcept {
    if(name == nullptr) {
        return GENERIC_FONT_CONSOLE;
    }
    const std::string_view text = name;
    // The same pairs as generic_font_names in another order. The names are distinct, so the order
    // does not change the result, but a new generic font needs an entry in both tables.
    constexpr std::array<GenericFontName, generic_font_count> by_name = {{
        {GENERIC_FONT_CONSOLE, "console"},
        {GENERIC_FONT_SYSTEM, "system"},
        {GENERIC_FONT_SMALL, "small"},
        {GENERIC_FONT_SMALLER, "smaller"},
        {GENERIC_FONT_LARGE, "large"},
        {GENERIC_FONT_TICKER, "ticker"},
    }};
    for(const GenericFontName &entry : by_name) {
        if(text == entry.name) {
            return entry.font;
        }
    }
    // An unknown name gives the console font, as null does; the match is exact, so "Small" is
    // unknown.
    return GENERIC_FONT_CONSOLE;
}

ResourceHandle font_tag_of(const FontArgument &font) noexcept {
    if(const auto *generic = std::get_if<GenericFont>(&font)) {
        return get_generic_font(*generic);
    }
    return std::get<ResourceHandle>(font);
}

// The two kinds do not mix: a generic font is sought only in its slot, and a handle only among the
// custom overrides, even if it is the handle of a generic font's tag. No reference is added for
// the caller.
ID3DXFont *get_override_font(const FontArgument &font) noexcept {
    if(const auto *generic = std::get_if<GenericFont>(&font)) {
        if(!font_override_enabled || static_cast<std::size_t>(*generic) >= generic_font_count) {
            return nullptr;
        }
        return generic_slots[static_cast<std::size_t>(*generic)].font;
    }
    const ResourceHandle tag = std::get<ResourceHandle>(font);
    for(const CustomFontOverride &custom : custom_overrides) {
        if(custom.font_tag == tag) {
            return custom.font;
        }
    }
    return nullptr;
}

OverrideFontOffsets override_font_offsets(const ID3DXFont *font) noexcept {
    // Slots without a font hold null, so a null argument would otherwise match the first of them.
    if(font == nullptr) {
        return {};
    }
    for(const GenericFontSlot &slot : generic_slots) {
        if(slot.font == font) {
            return slot.offsets;
        }
    }
    for(const CustomFontOverride &custom : custom_overrides) {
        if(custom.font == font) {
            return {custom.offset_x, custom.offset_y, custom.shadow_offset_x, custom.shadow_offset_y};
        }
    }
    return {};
}

std::int16_t get_font_pixel_height(const FontArgument &font) noexcept {
    const ResourceHandle tag = font_tag_of(font);
    if(ID3DXFont *override_font = get_override_font(font)) {
        const int height = screen_height();
        TEXTMETRICA metrics{};
        if(height <= 0 || !override_font->GetTextMetricsA(&metrics)) {
            return 0;
        }
        // Back from screen pixels to canvas units. A font 19 pixels tall at height 768 gives (9120
        // + 240) / 768 = 12; without the 240 it would give 11.
        return static_cast<std::int16_t>(((metrics.tmAscent + metrics.tmDescent) * 480 + 240) / height);
    }
    const std::optional<FontTags::Font> font_tag = FontTags::font(tag);
    if(!font_tag) {
        return 0;
    }
    return font_tag->line_height();
}

// The checks come before the list is touched, so a throw from them leaves it as it was. The size
// and offsets are stored in pixels of the current resolution, and later font creation uses them
// unchanged.
void override_custom_font(ResourceHandle font_tag, std::string family, std::int32_t size, std::int32_t weight,
                          std::pair<std::int32_t, std::int32_t> offset,
                          std::pair<std::int32_t, std::int32_t> shadow_offset) {
    if(Engine::get_tag(font_tag) == nullptr) {
        throw std::runtime_error("invalid font tag");
    }
    for(const CustomFontOverride &custom : custom_overrides) {
        if(custom.font_tag == font_tag) {
            throw std::runtime_error("font already overrode");
        }
    }
    const int height = screen_height();
    const std::int32_t pixels = scaled_size(size, height);
    // Besides size 0, this catches sizes that truncate to nothing, such as 1 at height 400.
    if(pixels == 0) {
        throw std::runtime_error("invalid font size");
    }
    CustomFontOverride &custom = custom_overrides.emplace_back(
        CustomFontOverride{std::move(family), font_tag, nullptr, weight, pixels,
                           scaled_offset(shadow_offset.first, height), scaled_offset(shadow_offset.second, height),
                           scaled_offset(offset.first, height), scaled_offset(offset.second, height)});
    // Before the device is known the entry only waits: create_override_fonts makes its font.
    if(font_device != nullptr) {
        create_font(font_device, custom.size, custom.weight, custom.family, custom.font);
        give_queued_texts(font_tag, custom.font);
    }
}

void clear_custom_font_overrides() noexcept {
    if(font_device != nullptr) {
        for(CustomFontOverride &custom : custom_overrides) {
            // Queued texts let go of the font before it is released, or they would keep a dangling
            // pointer.
            give_queued_texts(custom.font_tag, nullptr);
            release(custom.font);
        }
    }
    custom_overrides.clear();
}

void create_override_fonts(IDirect3DDevice9 *device) {
    // Runs at each end scene, so this check keeps fonts from being made again and their old
    // pointers from being lost.
    if(font_device != nullptr) {
        return;
    }
    // Set even if fonts fail below: a failed one is not tried again before the next reset.
    font_device = device;
    const int height = screen_height();
    const Config::Ini settings = Config::get_drovane_ini();
    for(const GenericFontName &generic : generic_font_names) {
        create_generic_font(settings, generic, device, height);
    }
    for(CustomFontOverride &custom : custom_overrides) {
        create_font(device, custom.size, custom.weight, custom.family, custom.font);
    }
}

void on_end_scene_create_fonts(const Event::D3D9EndSceneEvent &event) {
    if(event.time == Event::EVENT_TIME_BEFORE) {
        create_override_fonts(event.args.device);
    }
}

void release_override_fonts(const Event::D3D9DeviceResetEvent &event) {
    if(event.time != Event::EVENT_TIME_BEFORE) {
        return;
    }
    // Queued texts may point to the fonts released below, so the queue is emptied first.
    text_queue().clear();
    for(GenericFont font : release_order) {
        release(slot_of(font).font);
    }
    for(CustomFontOverride &custom : custom_overrides) {
        release(custom.font);
    }
    // Lets the next end scene make all the fonts again, the custom ones from their kept entries.
    font_device = nullptr;
}

void set_up_fonts() {
    if(!Config::get_drovane_ini().get_value_bool("font_override.enabled").value_or(false)) {
        return;
    }
    font_override_enabled = true;
    HMODULE d3dx = GetModuleHandleW(L"d3dx9_43.dll");
    if(d3dx == nullptr) {
        d3dx = LoadLibraryW(L"d3dx9_43.dll");
    }
    if(d3dx == nullptr) {
        // Overrides count as enabled here, yet the slots stay empty, so lookups give null and the
        // tags serve.
        return;
    }
    D3DXCreateFontFN =
        reinterpret_cast<D3DXCreateFontFunction>(reinterpret_cast<void *>(GetProcAddress(d3dx, "D3DXCreateFontA")));
    // Done before the listeners are added, so that the settings can name these families when the
    // first fonts are made.
    register_private_fonts();
    Event::EventHandler<Event::D3D9EndSceneEvent>::add_listener_const(on_end_scene_create_fonts,
                                                                      Event::EVENT_PRIORITY_DEFAULT);
    Event::EventHandler<Event::D3D9DeviceResetEvent>::add_listener_const(release_override_fonts,
                                                                         Event::EVENT_PRIORITY_DEFAULT);
}

} // namespace Vornelt
