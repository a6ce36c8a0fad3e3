// Engine.userInterface (client): the game's menu widgets (finding, opening, closing, replacing,
// reloading, focusing them, and the pause menu), the HUD globals, the sprites of HUD message bitmaps, and
// sounds.
//
// Widget definitions and sounds are named by a tag handle or a tag path; widgets, bitmaps and sound
// permutations come back as the proxies that Lua got for them.
#include <cstddef>
#include <cstdint>
#include <new>
#include <string>
#include <vector>

#include <vornelt/engine/hud.hpp>
#include <vornelt/engine/sound.hpp>
#include <vornelt/engine/tag.hpp>
#include <vornelt/engine/user_interface.hpp>
#include <vornelt/plugins/lua_engine_conversions.hpp>
#include <vornelt/plugins/lua_engine_objects.hpp>
#include <vornelt/plugins/lua_plugin.hpp>
#include <vornelt/plugins/lua_tag_bindings.hpp>

#include "engine/tag_definitions/tag_definitions.hpp"
#include "plugins/lua/lua_api.hpp"
#include "plugins/lua/lua_error.hpp"
#include "plugins/lua/tag_bindings/tag_binding_rules.hpp"

namespace Vornelt::Plugins {

namespace {

using Engine::ResourceHandle;
using Engine::Widget;

/// The tag of a handle (a Lua integer, all 32 bits) that must be of `tag_class`, or of a path (any other
/// value, read as a string) looked up under that class. [-0, +0, v]
ResourceHandle check_tag_argument(lua_State *state, int argument, Engine::TagClassInt tag_class,
                                  const char *wrong_class) {
    if(lua_isinteger(state, argument)) {
        const ResourceHandle handle{static_cast<std::uint32_t>(lua_tointeger(state, argument))};
        const Engine::Tag *tag = Engine::get_tag(handle);
        if(tag == nullptr) {
            raise_lua_error(state, "Could not find tag.");
        }
        if(tag->primary_class != tag_class) {
            raise_lua_error(state, "%s", wrong_class);
        }
        return handle;
    }
    std::size_t length = 0;
    const char *path = luaL_checklstring(state, argument, &length);
    const Engine::Tag *tag = call_engine(state, [&] { return Engine::get_tag(std::string(path, length), tag_class); });
    if(tag == nullptr) {
        raise_lua_error(state, "Could not find tag.");
    }
    return tag->handle;
}

ResourceHandle check_widget_definition(lua_State *state, int argument) {
    return check_tag_argument(state, argument, Engine::TAG_CLASS_UI_WIDGET_DEFINITION,
                              "Tag is not a widget definition.");
}

/// The widget of a widget proxy; raises `refusal` for any other value. [-0, +0, v]
Widget *check_widget(lua_State *state, int argument, const char *refusal) {
    Widget *widget = lua_from_meta_object<Widget>(state, argument);
    if(widget == nullptr) {
        raise_lua_error(state, "%s", refusal);
    }
    return widget;
}

/// Pushes a widget's proxy, or nil for none. [-0, +1, m]
int push_widget(lua_State *state, Widget *widget) {
    if(widget == nullptr) {
        lua_pushnil(state);
    }
    else {
        lua_push_meta_engine_widget(state, *widget);
    }
    return 1;
}

Engine::TagDefinitions::Bitmap *check_bitmap(lua_State *state, int argument) {
    void *bitmap = lua_tag_meta_object_address(state, argument, lua_engine_bitmap__index);
    if(bitmap == nullptr) {
        raise_lua_error(state, "Invalid bitmap.");
    }
    // map-data-door(cast): the address that a tag proxy holds, checked against the tag data when the proxy was made
    return static_cast<Engine::TagDefinitions::Bitmap *>(bitmap);
}

/// The low 32 bits of an integer argument, unsigned. [-0, +0, v]
std::uint32_t check_index(lua_State *state, int argument) {
    return static_cast<std::uint32_t>(luaL_checkinteger(state, argument));
}

struct FoundWidget {
    Widget *widget;
    lua_Integer position;
};

/// Stores a widget's proxy at its position in the table. [protected; arguments: FoundWidget, the table]
int store_found_widget(lua_State *state) {
    const auto &found = *static_cast<const FoundWidget *>(lua_touserdata(state, 1));
    lua_push_meta_engine_widget(state, *found.widget);
    lua_rawseti(state, 2, found.position);
    return 0;
}

/// The widgets of a definition (argument 1) below the root widget or below a base widget (argument 2),
/// as an array of their proxies in the order found. The engine's list is a C++ object: its proxies are
/// stored under protected calls, so no Lua error passes over it. [-0, +1, v]
void push_found_widgets(lua_State *state, bool first_only) {
    const ResourceHandle definition = check_widget_definition(state, 1);
    Widget *base = lua_gettop(state) == 2 ? check_widget(state, 2, "Invalid base widget.") : nullptr;
    lua_newtable(state);
    const int table = lua_gettop(state);
    raise_exceptions_as_lua_errors(state, [&] {
        const std::vector<Widget *> widgets = Engine::find_widgets(definition, first_only, base);
        for(std::size_t i = 0; i < widgets.size(); i++) {
            FoundWidget found{widgets[i], static_cast<lua_Integer>(i) + 1};
            lua_pushvalue(state, table);
            if(!call_protected(state, store_found_widget, &found, 1, 0)) {
                throw std::bad_alloc();
            }
        }
        return 0;
    });
}

/// findWidget(definition[, base widget]) -> the first widget found, or nil [-0, +1, v]
int engine_find_widget(lua_State *state) {
    get_calling_lua_plugin(state);
    check_argument_count(state, {1, 2}, "Invalid number of arguments in function engine.find_widget.");
    push_found_widgets(state, true);
    lua_rawgeti(state, -1, 1);
    return 1;
}

/// findWidgets(definition[, base widget]) -> every widget found, in the order found [-0, +1, v]
int engine_find_widgets(lua_State *state) {
    get_calling_lua_plugin(state);
    check_argument_count(state, {1, 2}, "Invalid number of arguments in function engine.find_widgets.");
    push_found_widgets(state, false);
    return 1;
}

/// openWidget(definition[, push history]) -> the opened widget, or nil [-0, +1, v]
int engine_open_widget(lua_State *state) {
    get_calling_lua_plugin(state);
    check_argument_count(state, {1, 2}, "Invalid number of arguments in function engine.open_widget.");
    const ResourceHandle definition = check_widget_definition(state, 1);
    bool push_history = false;
    if(lua_gettop(state) == 2) {
        if(!lua_isboolean(state, 2)) {
            raise_lua_error(state, "Invalid push history argument.");
        }
        push_history = lua_toboolean(state, 2) != 0;
    }
    return push_widget(state, call_engine(state, [&] { return Engine::open_widget(definition, push_history); }));
}

/// closeWidget() [-0, +0, v]
int engine_close_widget(lua_State *state) {
    get_calling_lua_plugin(state);
    check_argument_count(state, {0}, "Invalid number of arguments in function engine.close_widget.");
    call_engine(state, [] { Engine::close_widget(); });
    return 0;
}

/// replaceWidget(widget, definition) -> the new widget, or nil [-0, +1, v]
int engine_replace_widget(lua_State *state) {
    get_calling_lua_plugin(state);
    check_argument_count(state, {2}, "Invalid number of arguments in function engine.replace_widget.");
    Widget *widget = check_widget(state, 1, "Invalid target widget.");
    const ResourceHandle definition = check_widget_definition(state, 2);
    return push_widget(state, call_engine(state, [&] { return Engine::replace_widget(widget, definition); }));
}

/// reloadWidget(widget) -> the rebuilt widget, or nil [-0, +1, v]
int engine_reload_widget(lua_State *state) {
    get_calling_lua_plugin(state);
    check_argument_count(state, {1}, "Invalid number of arguments in function engine.reload_widget.");
    Widget *widget = check_widget(state, 1, "Invalid target widget.");
    return push_widget(state, call_engine(state, [&] { return Engine::reload_widget(widget); }));
}

/// focusWidget(widget) [-0, +0, v]
int engine_focus_widget(lua_State *state) {
    get_calling_lua_plugin(state);
    check_argument_count(state, {1}, "Invalid number of arguments in function engine.focus_widget.");
    Widget *widget = check_widget(state, 1, "Invalid target widget.");
    call_engine(state, [&] { Engine::focus_widget(widget); });
    return 0;
}

/// openPauseMenu() [-0, +0, v]
int engine_open_pause_menu(lua_State *state) {
    get_calling_lua_plugin(state);
    check_argument_count(state, {0}, "Invalid number of arguments in function engine.open_pause_menu.");
    call_engine(state, [] { Engine::open_pause_menu(); });
    return 0;
}

/// getHudGlobals() -> the HUD globals' proxy, or nil while the game has none [-0, +1, v]
int engine_get_hud_globals(lua_State *state) {
    get_calling_lua_plugin(state);
    check_argument_count(state, {0}, "Invalid number of arguments in function engine.get_hud_globals.");
    Engine::TagDefinitions::HudGlobals *globals = call_engine(state, [] { return Engine::get_hud_globals(); });
    if(globals == nullptr) {
        lua_pushnil(state);
    }
    else {
        // The game's address of the HUD globals tag's root, which a map may put anywhere.
        TagBindings::push_root_proxy(state, globals, sizeof(*globals), lua_engine_hud_globals__index,
                                     lua_engine_hud_globals__newindex);
    }
    return 1;
}

/// getBitmapSpriteResolution(bitmap, sequence index, sprite index) -> {width, height} [-0, +1, v]
int engine_get_bitmap_sprite_resolution(lua_State *state) {
    get_calling_lua_plugin(state);
    check_argument_count(state, {3}, "Invalid number of arguments in function engine.get_bitmap_sprite_resolution.");
    Engine::TagDefinitions::Bitmap *bitmap = check_bitmap(state, 1);
    const std::uint32_t sequence = check_index(state, 2);
    const std::uint32_t sprite = check_index(state, 3);
    const Engine::Resolution resolution =
        call_engine(state, [&] { return Engine::get_bitmap_sprite_resolution(bitmap, sequence, sprite); });
    lua_push_engine_resolution(state, resolution);
    return 1;
}

/// drawHudMessageSprite(bitmap, sequence index, sprite index, position[, colour]) [-0, +0, v]
int engine_draw_hud_message_sprite(lua_State *state) {
    get_calling_lua_plugin(state);
    check_argument_count(state, {4, 5}, "Invalid number of arguments in function engine.draw_hud_message_sprite.");
    Engine::TagDefinitions::Bitmap *bitmap = check_bitmap(state, 1);
    const std::uint32_t sequence = check_index(state, 2);
    const std::uint32_t sprite = check_index(state, 3);
    const Engine::Point2DInt position = lua_to_point2_d_int(state, 4);
    const Engine::ColorARGBInt color =
        lua_gettop(state) == 5 ? lua_to_color_a_r_g_b_int(state, 5) : Engine::ColorARGBInt{0xFF, 0xFF, 0xFF, 0xFF};
    call_engine(state, [&] { Engine::draw_hud_message_sprite(bitmap, sequence, sprite, position, color); });
    return 0;
}

/// playSound(sound tag handle or path) [-0, +0, v]
int engine_play_sound(lua_State *state) {
    get_calling_lua_plugin(state);
    check_argument_count(state, {1}, "Invalid number of arguments in function engine.play_sound.");
    const ResourceHandle sound = check_tag_argument(state, 1, Engine::TAG_CLASS_SOUND, "Tag is not a sound.");
    call_engine(state, [&] { Engine::play_sound(sound); });
    return 0;
}

/// getSoundPermutationSamplesDuration(permutation) -> milliseconds [-0, +1, v]
int engine_get_sound_permutation_samples_duration(lua_State *state) {
    get_calling_lua_plugin(state);
    check_argument_count(state, {1},
                         "Invalid number of arguments in function engine.get_sound_permutation_samples_duration.");
    // Anything but a permutation's proxy gives none, which the engine refuses with its own text.
    // map-data-door(cast): the address that a tag proxy holds, checked against the tag data when the proxy was made
    auto *permutation = static_cast<Engine::TagDefinitions::SoundPermutation *>(
        lua_tag_meta_object_address(state, 1, lua_engine_sound_permutation__index));
    const auto duration =
        call_engine(state, [&] { return Engine::get_sound_permutation_samples_duration(permutation); });
    lua_pushinteger(state, static_cast<lua_Integer>(duration.count()));
    return 1;
}

constexpr luaL_Reg user_interface_functions[] = {
    {"findWidget", engine_find_widget},
    {"findWidgets", engine_find_widgets},
    {"openWidget", engine_open_widget},
    {"closeWidget", engine_close_widget},
    {"replaceWidget", engine_replace_widget},
    {"reloadWidget", engine_reload_widget},
    {"focusWidget", engine_focus_widget},
    {"openPauseMenu", engine_open_pause_menu},
    {"getHudGlobals", engine_get_hud_globals},
    {"getBitmapSpriteResolution", engine_get_bitmap_sprite_resolution},
    {"drawHudMessageSprite", engine_draw_hud_message_sprite},
    {"playSound", engine_play_sound},
    {"getSoundPermutationSamplesDuration", engine_get_sound_permutation_samples_duration},
    {nullptr, nullptr},
};

} // namespace

void set_engine_user_interface_functions(lua_State *state) {
    lua_create_functions_table(state, "userInterface", user_interface_functions);
}

} // namespace Vornelt::Plugins
