// HUD button prompts: the game's hold-for-action messages name the button to press in words. For a
// gamepad button or axis, an icon of the map's HUD globals is drawn in place of the name, animated
// through the sprites of its bitmap sequence, and the message goes on after the icon. The gamepad
// profile tells which icon stands for which button ("icons.button_N") or axis direction
// ("icons.axis_N+", "icons.axis_N-"). Other devices, and buttons without an icon, keep their name.
#include "features/features.hpp"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include <vornelt/config.hpp>
#include <vornelt/engine/hud.hpp>
#include <vornelt/engine/map.hpp>
#include <vornelt/engine/tag.hpp>
#include <vornelt/event/hud_hold_for_action_message.hpp>
#include <vornelt/event/map_file.hpp>
#include <vornelt/logger.hpp>

#include "engine/tag_data/tag_data_access.hpp"
#include "engine/tag_data/tag_data_spaces.hpp"
#include "engine/tag_definitions/tag_definitions.hpp"

namespace Vornelt::Features {

namespace {

using Engine::TagDefinitions::Bitmap;
using Event::HudHoldForActionMessageEvent;
using Event::HudHoldForActionMessageSlice;
using Event::HudHoldToActionMessageButton;
using Clock = std::chrono::steady_clock;

/// What is known of the icon of one gamepad button or axis direction on the loaded map.
struct HudButtonIconCacheEntry {
    HudHoldToActionMessageButton button;
    std::int8_t icon_index;
    Bitmap *bitmap;
    std::uint32_t sequence_index;
    std::uint32_t sprite_count;
    std::uint32_t sprite_index;
    Clock::time_point last_change;
    Engine::Resolution size;
    std::optional<Engine::ColorARGBInt> override_color;
    bool valid; ///< false: the button's name is printed instead
};

// The texts of the quote pieces of the message last printed, put around a name that is printed.
std::wstring hud_button_prompt_left_quote;
std::wstring hud_button_prompt_right_quote;

// The gamepad profile, read once at the first gamepad button name; empty when there is none.
std::optional<Config::Config> hud_button_prompts_gamepad_config;
bool hud_button_prompts_gamepad_config_read = false;

// One entry per button met on the map named `hud_button_icons_map_name`, in the order met. The entries
// point into that map's tag data, so every map load empties them: the map file event only marks them
// stale (it comes on the thread that loads the map), and the next message empties them on the main
// thread.
std::string hud_button_icons_map_name;
std::vector<HudButtonIconCacheEntry> hud_button_icons;
std::atomic<bool> hud_button_icons_stale = false;

bool same_button(const HudHoldToActionMessageButton &a, const HudHoldToActionMessageButton &b) noexcept {
    return a.kind == b.kind && a.index == b.index && a.direction == b.direction;
}

/// The profile key of a button: "icons.button_3", "icons.axis_2+"; none for another kind.
std::optional<std::string> icon_key(const HudHoldToActionMessageButton &button) {
    switch(button.kind) {
    case HudHoldToActionMessageButton::KIND_BUTTON:
        return "icons.button_" + std::to_string(button.index);
    case HudHoldToActionMessageButton::KIND_AXIS:
        return "icons.axis_" + std::to_string(button.index) + (button.direction == 1 ? "+" : "-");
    }
    return std::nullopt;
}

/// The index of the HUD globals' button icon that the profile gives a button: the low 8 bits of its
/// whole number, signed. None without a profile, a key, or a value that is a whole number.
std::optional<std::int8_t> icon_index_of(const HudHoldToActionMessageButton &button) {
    if(!hud_button_prompts_gamepad_config_read) {
        hud_button_prompts_gamepad_config = Config::get_gamepad_config();
        hud_button_prompts_gamepad_config_read = true;
    }
    const auto key = icon_key(button);
    if(!hud_button_prompts_gamepad_config || !key) {
        return std::nullopt;
    }
    const auto value = hud_button_prompts_gamepad_config->get<nlohmann::json>(*key);
    if(!value || !value->is_number_integer()) {
        return std::nullopt;
    }
    return static_cast<std::int8_t>(value->get<std::int64_t>() & 0xFF);
}

/// Logs why a button has no icon: the map data that it needs does not lie in the tag data.
void log_icon_data_outside(const HudHoldToActionMessageButton &button, const char *what) {
    logger.warning.logger_stream_print_formatted("Cannot show the HUD button icon of {}: {} lie outside the tag data",
                                                 icon_key(button).value_or("a button"), what);
}

/// Resolves a button's icon on the loaded map; the entry stays not valid where anything is missing. The
/// HUD globals, the icon bitmap and their blocks come from the map: each is read where it lies in the tag
/// data, and the entry stays not valid (with a warning) where it lies elsewhere.
HudButtonIconCacheEntry resolve_icon(const HudHoldToActionMessageButton &button) {
    HudButtonIconCacheEntry entry{};
    entry.button = button;
    const auto index = icon_index_of(button);
    const Engine::TagDefinitions::HudGlobals *hud_globals_address = Engine::get_hud_globals();
    if(!index || *index < 0 || hud_globals_address == nullptr) {
        return entry;
    }
    const Engine::TagDataSpaces tag_data = Engine::loaded_tag_data();
    const auto *hud_globals = tag_data.structure<const Engine::TagDefinitions::HudGlobals>(
        reinterpret_cast<std::uintptr_t>(hud_globals_address));
    if(hud_globals == nullptr) {
        log_icon_data_outside(button, "the HUD globals");
        return entry;
    }
    const auto icon = Engine::block_element(tag_data, hud_globals->button_icons, static_cast<std::uint32_t>(*index));
    if(!icon) {
        if(icon.refusal() == Engine::MapDataRefusal::outside_tag_data) {
            log_icon_data_outside(button, "the HUD globals' button icons");
        }
        return entry;
    }
    const auto bitmap =
        Engine::tag_root_of<Bitmap>(tag_data, hud_globals->icon_bitmap.tag_handle, Engine::TAG_CLASS_BITMAP);
    if(!bitmap) {
        if(bitmap.refusal() == Engine::MapDataRefusal::outside_tag_data) {
            log_icon_data_outside(button, "the icon bitmap's data");
        }
        return entry;
    }
    const auto sequence = Engine::block_element(tag_data, bitmap->bitmap_group_sequence, icon->sequence_index);
    if(!sequence) {
        if(sequence.refusal() == Engine::MapDataRefusal::outside_tag_data) {
            log_icon_data_outside(button, "the icon bitmap's sequences");
        }
        return entry;
    }
    if(sequence->sprites.count == 0) {
        return entry;
    }
    entry.icon_index = *index;
    entry.bitmap = bitmap.get();
    entry.sequence_index = icon->sequence_index;
    entry.sprite_count = sequence->sprites.count;
    entry.sprite_index = 0;
    entry.last_change = Clock::now();
    try {
        entry.size = Engine::get_bitmap_sprite_resolution(bitmap.get(), entry.sequence_index, 0);
        entry.valid = true;
    }
    catch(const std::runtime_error &error) {
        logger.warning.logger_stream_print_formatted("Failed to get sprite size from buttons icons bitmap: {}",
                                                     error.what());
        entry.size = {};
    }
    if(icon->flags.test(Engine::TagDefinitions::HUDInterfaceMessagingFlags::OVERRIDE_DEFAULT_COLOR)) {
        entry.override_color = icon->override_icon_color;
    }
    return entry;
}

/// The entry of a button on the loaded map, resolved when it is met for the first time.
HudButtonIconCacheEntry &icon_entry(const HudHoldToActionMessageButton &button) {
    const Engine::MapHeader &header = Engine::get_map_header();
    const std::string map_name(header.name, strnlen(header.name, sizeof(header.name)));
    if(hud_button_icons_stale.exchange(false) || map_name != hud_button_icons_map_name) {
        hud_button_icons_map_name = map_name;
        hud_button_icons.clear();
    }
    for(HudButtonIconCacheEntry &entry : hud_button_icons) {
        if(same_button(entry.button, button)) {
            return entry;
        }
    }
    return hud_button_icons.emplace_back(resolve_icon(button));
}

/// Moves on to the next sprite once the sprite has been shown for its share of a second; a message
/// that was not shown for over a second starts again at the first sprite.
void animate(HudButtonIconCacheEntry &entry) {
    const float frame_time_ms = 1000.0F / static_cast<float>(entry.sprite_count);
    const Clock::time_point now = Clock::now();
    const Clock::duration shown = now - entry.last_change;
    if(static_cast<float>(std::chrono::duration_cast<std::chrono::milliseconds>(shown).count()) <= frame_time_ms) {
        return;
    }
    entry.sprite_index =
        shown > std::chrono::nanoseconds(1'000'999'999) ? 0 : (entry.sprite_index + 1) % entry.sprite_count;
    entry.last_change = now;
}

/// The button's name in its quotes, printed by the game as one piece.
void print_quoted_name(HudHoldForActionMessageEvent &event) {
    event.args.text = hud_button_prompt_left_quote + event.args.text + hud_button_prompt_right_quote;
}

/// Draws the icon where the name would be and moves the message on past it; false when there is no
/// icon to draw.
bool draw_icon(HudHoldForActionMessageEvent &event) {
    HudButtonIconCacheEntry &entry = icon_entry(*event.args.button);
    if(!entry.valid) {
        return false;
    }
    animate(entry);
    Engine::Point2DInt &offset = event.args.offset;
    const Engine::Point2DInt position{
        offset.x,
        static_cast<std::int16_t>(offset.y + static_cast<int>(0.75F * static_cast<float>(entry.size.height)))};
    Engine::draw_hud_message_sprite(entry.bitmap, entry.sequence_index, entry.sprite_index, position,
                                    entry.override_color.value_or(event.args.color));
    offset.x = static_cast<std::int16_t>(offset.x + entry.size.width);
    return true;
}

void on_hud_button_prompt(HudHoldForActionMessageEvent &event) {
    if(event.time != Event::EVENT_TIME_BEFORE) {
        return;
    }
    switch(event.args.slice) {
    case HudHoldForActionMessageSlice::left_quote:
        hud_button_prompt_left_quote = event.args.text;
        event.cancel();
        return;
    case HudHoldForActionMessageSlice::right_quote:
        hud_button_prompt_right_quote = event.args.text;
        event.cancel();
        return;
    case HudHoldForActionMessageSlice::button_name:
        break;
    default:
        return;
    }
    const auto &button = event.args.button;
    if(button && button->device == Engine::INPUT_DEVICE_GAMEPAD) {
        try {
            if(draw_icon(event)) {
                event.cancel();
                return;
            }
        }
        catch(const std::exception &error) {
            // The name is printed instead, so the player still reads which button it is.
            logger.error.logger_stream_print_formatted("Failed to draw the HUD button prompt icon: {}", error.what());
        }
    }
    print_quoted_name(event);
}

} // namespace

void set_up_hud_button_prompts() {
    Event::EventHandler<HudHoldForActionMessageEvent>::add_listener(on_hud_button_prompt,
                                                                    Event::EVENT_PRIORITY_HIGHEST);
    Event::EventHandler<Event::MapFileLoadEvent>::add_listener_const(
        [](const Event::MapFileLoadEvent &) { hud_button_icons_stale = true; }, Event::EVENT_PRIORITY_DEFAULT);
}

} // namespace Vornelt::Features
