// Vornelt.output (client): measuring text, the game's generic fonts, subtitles and Bink videos. Each
// function reads its Lua arguments first and calls the output subsystem after, so no Lua error is
// raised while a C++ object lives.
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include <vornelt/output/bink_video.hpp>
#include <vornelt/output/fonts.hpp>
#include <vornelt/output/subtitles.hpp>
#include <vornelt/output/text.hpp>
#include <vornelt/plugins/lua_engine_conversions.hpp>
#include <vornelt/plugins/lua_plugin.hpp>

#include "core/text_encoding.hpp"
#include "plugins/lua/lua_api.hpp"
#include "plugins/lua/lua_error.hpp"

namespace Vornelt::Plugins {

namespace {

/// A font argument: an integer holds a font tag handle in its low 32 bits, a string names a generic
/// font, which is taken as the handle of its font tag now. Raises `invalid_type` for anything else.
Engine::ResourceHandle font_argument(lua_State *state, int index, const char *invalid_type) {
    if(lua_isinteger(state, index)) {
        return Engine::ResourceHandle{static_cast<std::uint32_t>(lua_tointeger(state, index))};
    }
    if(lua_type(state, index) == LUA_TSTRING) {
        return get_generic_font(generic_font_from_string(lua_tostring(state, index)));
    }
    raise_lua_error(state, invalid_type);
}

// getGenericFont(name) -> handle
int lua_get_generic_font(lua_State *state) {
    get_calling_lua_plugin(state);
    check_argument_count(state, {1}, "Invalid number of arguments in function output.get_generic_font.");
    const char *name = luaL_checkstring(state, 1);
    const Engine::ResourceHandle handle = get_generic_font(generic_font_from_string(name));
    lua_pushinteger(state, static_cast<lua_Integer>(handle.handle));
    return 1;
}

// getTextPixelLength(text, font) -> width
int lua_get_text_pixel_length(lua_State *state) {
    get_calling_lua_plugin(state);
    check_argument_count(state, {2}, "Invalid number of arguments in function output.get_text_pixel_length.");
    const char *text = luaL_checkstring(state, 1);
    const Engine::ResourceHandle font = font_argument(state, 2, "Invalid argument type in function text_pixel_length.");
    lua_pushinteger(state, get_text_pixel_length(text, FontArgument{font}));
    return 1;
}

// getFontPixelHeight(font) -> height
int lua_get_font_pixel_height(lua_State *state) {
    get_calling_lua_plugin(state);
    check_argument_count(state, {1}, "Invalid number of arguments in function output.get_font_pixel_height.");
    const Engine::ResourceHandle font = font_argument(state, 1, "Invalid argument type in function font_pixel_height.");
    lua_pushinteger(state, get_font_pixel_height(FontArgument{font}));
    return 1;
}

// addSubtitle(text, duration, color)
int lua_add_subtitle(lua_State *state) {
    get_calling_lua_plugin(state);
    check_argument_count(state, {3}, "Invalid number of arguments in function output.add_subtitle.");
    std::size_t length = 0;
    const char *text = luaL_checklstring(state, 1, &length);
    const lua_Integer duration = luaL_checkinteger(state, 2);
    const Engine::ColorARGB color = lua_to_color_argb(state, 3);
    return raise_exceptions_as_lua_errors(state, [&] {
        add_subtitle(std::string(text, length), color, std::chrono::milliseconds(duration));
        return 0;
    });
}

// playBikVideo(path): returns when the game's player does.
int lua_play_bik_video(lua_State *state) {
    get_calling_lua_plugin(state);
    check_argument_count(state, {1}, "Invalid number of arguments in function output.play_bik_video.");
    std::size_t length = 0;
    const char *path = luaL_checklstring(state, 1, &length);
    return raise_exceptions_as_lua_errors(state, [&] {
        // Lua's text is UTF-8, as the plugins' other paths.
        play_bik_video(TextEncoding::path_from(std::string_view(path, length), TextEncoding::utf8_code_page));
        return 0;
    });
}

constexpr luaL_Reg output_functions[] = {
    {"getGenericFont", lua_get_generic_font},
    {"getTextPixelLength", lua_get_text_pixel_length},
    {"getFontPixelHeight", lua_get_font_pixel_height},
    {"addSubtitle", lua_add_subtitle},
    {"playBikVideo", lua_play_bik_video},
    {nullptr, nullptr},
};

} // namespace

void lua_set_output_table(lua_State *state) {
    lua_create_functions_table(state, "output", output_functions);
}

} // namespace Vornelt::Plugins
