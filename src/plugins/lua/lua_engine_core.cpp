// Engine.core, Engine.map, Engine.tag, Engine.netgame and (on the client) Engine.renderer: the console,
// the tick counter and edition, the loaded map's header and the map list, the tag data header and tag
// lookups, the network game's server and game type, and the screen resolution.
//
// Every function opens with the API's preamble (calling plugin, then argument count), reads its
// arguments, calls the engine through call_engine and pushes plain values or fresh tables.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include <vornelt/engine/core.hpp>
#include <vornelt/engine/map.hpp>
#include <vornelt/engine/network_game.hpp>
#include <vornelt/engine/rasterizer.hpp>
#include <vornelt/engine/tag.hpp>
#include <vornelt/lfmt.hpp>
#include <vornelt/plugins/lua_engine_conversions.hpp>
#include <vornelt/plugins/lua_engine_objects.hpp>
#include <vornelt/plugins/lua_plugin.hpp>

#include "plugins/lua/engine/engine_enumeration_strings.hpp"
#include "plugins/lua/lua_api.hpp"
#include "plugins/lua/lua_error.hpp"

namespace Vornelt::Plugins {

namespace {

/// Pushes one of the framework's constant texts. [-0, +1, m]
void push_text(lua_State *state, std::string_view text) {
    lua_pushlstring(state, text.data(), text.size());
}

/// Sets `table[key] = value` for the table on top of the stack. [-0, +0, m]
void set_integer_field(lua_State *state, const char *key, lua_Integer value) {
    lua_pushinteger(state, value);
    lua_setfield(state, -2, key);
}

/// A text field of a map header: up to its first zero, never beyond its 32 characters. [-0, +0, m]
void set_header_text_field(lua_State *state, const char *key, const char (&text)[32]) {
    const void *end = std::memchr(text, '\0', sizeof(text));
    const std::size_t length =
        end != nullptr ? static_cast<std::size_t>(static_cast<const char *>(end) - text) : sizeof(text);
    lua_pushlstring(state, text, length);
    lua_setfield(state, -2, key);
}

// Engine.core ------------------------------------------------------------------------------------------

/// consolePrint([colour,] text) or consolePrint([colour,] format, values...) [-0, +0, v]
int engine_console_print(lua_State *state) {
    get_calling_lua_plugin(state);
    check_argument_count_at_least(state, 1, "Invalid number of arguments in function engine.console.printf.");
    Engine::ColorARGB color{1.0F, 1.0F, 1.0F, 1.0F};
    const bool colored = lua_istable(state, 1);
    if(colored) {
        color = lua_to_color_argb(state, 1);
        if(lua_gettop(state) == 1) {
            luaL_checkstring(state, 1); // the standard error: a string was expected, not the table
        }
        lua_remove(state, 1);
    }
    std::size_t length = 0;
    const char *text = nullptr;
    if(!colored && lua_gettop(state) == 1) {
        text = luaL_checklstring(state, 1, &length);
    }
    else {
        lua_pushcfunction(state, Lformat);
        lua_insert(state, 1);
        lua_call(state, lua_gettop(state) - 1, 1);
        text = luaL_checklstring(state, 1, &length);
    }
    call_engine(state, [&] { Engine::console_print(std::string(text, length), color); });
    return 0;
}

/// getTickCount() -> integer [-0, +1, v]
int engine_get_tick_count(lua_State *state) {
    get_calling_lua_plugin(state);
    check_argument_count(state, {0}, "Invalid number of arguments in function engine.get_tick_count.");
    lua_pushinteger(state, call_engine(state, [] { return Engine::get_tick_count(); }));
    return 1;
}

/// getEngineEdition() -> "custom", "retail", "demo" or "unknown" [-0, +1, v]
int engine_get_engine_edition(lua_State *state) {
    get_calling_lua_plugin(state);
    check_argument_count(state, {0}, "Invalid number of arguments in function engine.get_engine_edition.");
    const Engine::EngineEdition edition = call_engine(state, [] { return Engine::get_engine_edition(); });
    push_text(state, engine_edition_strings.name(edition));
    return 1;
}

// Engine.map -------------------------------------------------------------------------------------------

/// The map header table of either layout. [-0, +1, m]
template <typename Header>
void push_map_header(lua_State *state, const Header &header) {
    lua_createtable(state, 0, 8);
    push_text(state, cache_file_engine_strings.name(header.engine_type));
    lua_setfield(state, -2, "engineType");
    set_integer_field(state, "fileSize", header.file_size);
    set_integer_field(state, "tagDataOffset", header.tag_data_offset);
    set_integer_field(state, "tagDataSize", header.tag_data_size);
    set_header_text_field(state, "name", header.name);
    set_header_text_field(state, "build", header.build);
    push_text(state, map_game_type_strings.name(header.game_type));
    lua_setfield(state, -2, "gameType");
    set_integer_field(state, "crc32", header.crc32);
}

/// getCurrentMapHeader() -> map header table [-0, +1, v]
int engine_get_current_map_header(lua_State *state) {
    get_calling_lua_plugin(state);
    check_argument_count(state, {0}, "Invalid number of arguments in function engine.get_current_map_header.");
    // A copy: the game may load another map while the table is being filled.
    struct Copy {
        bool demo;
        Engine::MapHeader common;
        Engine::MapHeaderDemo demo_layout;
    };
    const Copy copy = call_engine(state, [] {
        Copy header{};
        header.demo = Engine::get_engine_edition() == Engine::ENGINE_TYPE_DEMO;
        if(header.demo) {
            header.demo_layout = Engine::get_demo_map_header();
        }
        else {
            header.common = Engine::get_map_header();
        }
        return header;
    });
    if(copy.demo) {
        push_map_header(state, copy.demo_layout);
    }
    else {
        push_map_header(state, copy.common);
    }
    return 1;
}

/// getMapList() -> the names of the game's map list, in its order [-0, +1, v]
int engine_get_map_list(lua_State *state) {
    get_calling_lua_plugin(state);
    check_argument_count(state, {0}, "Invalid number of arguments in function engine.get_map_list.");
    struct List {
        const Engine::MapList *list;
        std::size_t entry_size;
    };
    const List maps = call_engine(state, [] {
        return List{Engine::get_map_list(), Engine::map_list_entry_size(Engine::get_engine_edition())};
    });
    const std::uint32_t count = maps.list != nullptr && maps.list->first_entry != nullptr ? maps.list->count : 0;
    lua_createtable(state, static_cast<int>(count < 0x10000 ? count : 0), 0);
    for(std::uint32_t i = 0; i < count; i++) {
        const char *name;
        std::memcpy(&name, maps.list->first_entry + i * maps.entry_size, sizeof(name));
        lua_pushstring(state, name != nullptr ? name : "");
        lua_rawseti(state, -2, static_cast<lua_Integer>(i) + 1);
    }
    return 1;
}

// Engine.tag -------------------------------------------------------------------------------------------

/// getTagDataHeader() -> tag data header table [-0, +1, v]
int engine_get_tag_data_header(lua_State *state) {
    get_calling_lua_plugin(state);
    check_argument_count(state, {0}, "Invalid number of arguments in function engine.get_tag_data_header.");
    const Engine::TagDataHeader header = *Engine::get_tag_data_address();
    lua_createtable(state, 0, 7);
    set_integer_field(state, "tagArrayAddress",
                      static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(header.tag_array)));
    set_integer_field(state, "scenarioTagHandle", header.scenario_tag_handle.handle);
    set_integer_field(state, "tagCount", header.tag_count);
    set_integer_field(state, "modelPartCount", header.model_part_count);
    set_integer_field(state, "modelDataFileOffset", header.model_data_file_offset);
    set_integer_field(state, "vertexSize", header.vertex_size);
    set_integer_field(state, "modelDataSize", header.model_data_size);
    return 1;
}

/// getTag(index or handle) or getTag(path, class name) -> tag table or nil [-0, +1, v]
int engine_get_tag(lua_State *state) {
    get_calling_lua_plugin(state);
    check_argument_count(state, {1, 2}, "Invalid number of arguments in function engine.get_tag_entry.");
    const Engine::Tag *tag = nullptr;
    if(lua_gettop(state) == 1) {
        // No type check: what has no integer form (a fraction, other text, a table) reads as index 0.
        const lua_Integer value = lua_tointegerx(state, 1, nullptr);
        const auto low_bits = static_cast<std::uint32_t>(value);
        tag = value > 0xFFFE ? Engine::get_tag(Engine::ResourceHandle{low_bits}) : Engine::get_tag(low_bits);
    }
    else {
        std::size_t path_length = 0;
        std::size_t class_length = 0;
        const char *path = luaL_checklstring(state, 1, &path_length);
        const char *class_name = luaL_checklstring(state, 2, &class_length);
        const Engine::TagClassInt tag_class = Engine::tag_class_of_name({class_name, class_length});
        if(tag_class == Engine::TAG_CLASS_NONE) {
            raise_lua_error(state, "Invalid tag class.");
        }
        tag = call_engine(state, [&] { return Engine::get_tag(std::string(path, path_length), tag_class); });
    }
    if(tag == nullptr) {
        lua_pushnil(state);
    }
    else {
        lua_push_engine_tag(state, tag);
    }
    return 1;
}

// Engine.netgame ---------------------------------------------------------------------------------------

/// getServerType() -> "none", "dedicated", "local" or "unknown" [-0, +1, m]
int engine_get_server_type(lua_State *state) {
    get_calling_lua_plugin(state);
    check_argument_count(state, {0}, "Invalid number of arguments in function engine.get_server_type.");
    push_text(state, network_game_server_type_strings.name(Engine::network_game_get_server_type()));
    return 1;
}

/// getServerGametype() -> "ctf", "slayer", "oddball", "king", "race", or nil outside a game of these
/// [-0, +1, m]
int engine_get_server_gametype(lua_State *state) {
    get_calling_lua_plugin(state);
    check_argument_count(state, {0}, "Invalid number of arguments in function engine.get_server_gametype.");
    const std::string_view type =
        network_game_server_game_type_strings.name(Engine::network_game_get_current_game_type());
    if(type == "none") {
        lua_pushnil(state);
    }
    else {
        push_text(state, type);
    }
    return 1;
}

/// currentGameIsTeam() -> boolean [-0, +1, -]
int engine_current_game_is_team(lua_State *state) {
    get_calling_lua_plugin(state);
    check_argument_count(state, {0}, "Invalid number of arguments in function engine.current_game_is_team.");
    lua_pushboolean(state, Engine::network_game_current_game_is_team());
    return 1;
}

// Engine.renderer --------------------------------------------------------------------------------------

/// getResolution() -> {width, height} [-0, +1, m]
int engine_get_resolution(lua_State *state) {
    get_calling_lua_plugin(state);
    check_argument_count(state, {0}, "Invalid number of arguments in function engine.get_resolution.");
    lua_push_engine_resolution(state, Engine::get_resolution());
    return 1;
}

constexpr luaL_Reg core_functions[] = {
    {"consolePrint", engine_console_print},
    {"getTickCount", engine_get_tick_count},
    {"getEngineEdition", engine_get_engine_edition},
    {nullptr, nullptr},
};

constexpr luaL_Reg map_functions[] = {
    {"getCurrentMapHeader", engine_get_current_map_header},
    {"getMapList", engine_get_map_list},
    {nullptr, nullptr},
};

constexpr luaL_Reg tag_functions[] = {
    {"getTagDataHeader", engine_get_tag_data_header},
    {"getTag", engine_get_tag},
    {nullptr, nullptr},
};

constexpr luaL_Reg netgame_functions[] = {
    {"getServerType", engine_get_server_type},
    {"getServerGametype", engine_get_server_gametype},
    {"currentGameIsTeam", engine_current_game_is_team},
    {nullptr, nullptr},
};

constexpr luaL_Reg renderer_functions[] = {
    {"getResolution", engine_get_resolution},
    {nullptr, nullptr},
};

} // namespace

void set_engine_core_functions(lua_State *state) {
    lua_create_functions_table(state, "core", core_functions);
}

void set_engine_map_functions(lua_State *state) {
    lua_create_functions_table(state, "map", map_functions);
}

void set_engine_tag_functions(lua_State *state) {
    lua_create_functions_table(state, "tag", tag_functions);
}

void set_engine_netgame_functions(lua_State *state) {
    lua_create_functions_table(state, "netgame", netgame_functions);
}

void set_engine_renderer_functions(lua_State *state) {
    lua_create_functions_table(state, "renderer", renderer_functions);
}

} // namespace Vornelt::Plugins
