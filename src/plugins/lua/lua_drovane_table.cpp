// Vornelt.drovane. The companion script's state belongs to Drovane's own copy of Lua, so it is touched
// only through calls of the raw C API (no luaL_* function that checks which copy made the state) and
// only inside protected calls of its own, as every plugin state is: an error in one of them cannot jump
// into the other or over the C++ code in between.
#include "plugins/lua/lua_drovane_table.hpp"

#include <iterator>

#include <vornelt/log_safe_text.hpp>
#include <vornelt/logger.hpp>
#include <vornelt/plugins/drovane.hpp>
#include <vornelt/plugins/lua_plugin.hpp>

#include "plugins/lua/lua_api.hpp"
#include "plugins/lua/lua_error.hpp"

namespace Vornelt::LuaLibrary {

lua_State *vornelt_drovane_script = nullptr;

} // namespace Vornelt::LuaLibrary

namespace Vornelt::Plugins {

namespace {

// Drovane's functions that plugins get, in the order in which they are copied.
constexpr const char *copied_functions[] = {
    "console_is_open", "console_out",          "delete_object", "draw_text",   "execute_script", "get_dynamic_player",
    "get_global",      "get_object",           "get_player",    "get_tag",     "hud_message",    "load_ui_widget",
    "set_callback",    "set_global",           "set_timer",     "stop_timer",  "spawn_object",   "tick_rate",
    "ticks",           "create_font_override", "read_bit",      "write_bit",   "read_byte",      "write_byte",
    "read_short",      "write_short",          "read_word",     "write_word",  "read_int",       "write_int",
    "read_dword",      "write_dword",          "read_float",    "write_float", "read_char",      "write_char",
    "read_string",     "write_string",
};
static_assert(std::size(copied_functions) == 38);

enum class ValueKind {
    integer, ///< a number or a numeric string, stored as an integer (0 without an integer form)
    text,    ///< a string or a number, stored as a string
    boolean, ///< a boolean
};

struct CopiedValue {
    const char *name;
    ValueKind kind;
};

constexpr CopiedValue copied_values[] = {
    {"local_player_index", ValueKind::integer}, {"map", ValueKind::text},      {"map_is_protected", ValueKind::boolean},
    {"server_type", ValueKind::text},           {"gametype", ValueKind::text},
};
constexpr int copied_value_count = static_cast<int>(std::size(copied_values));

// What the companion state holds under the copied names. The texts point into strings that stay on that
// state's stack until every plugin has its copy; nothing here has a destructor.
struct CompanionGlobals {
    lua_CFunction functions[std::size(copied_functions)]; ///< null: absent, a Lua function or a closure
    struct Value {
        bool present;
        lua_Integer integer;
        bool boolean;
        const char *text;
        std::size_t length;
    } values[copied_value_count];
};

// The native function at the top of the stack, when it has no upvalues (a closure's upvalues would be
// lost in the copy, so a closure counts as absent).
lua_CFunction native_function_without_upvalues(lua_State *state) {
    lua_CFunction function = lua_tocfunction(state, -1);
    if(function == nullptr) {
        return nullptr;
    }
    if(lua_getupvalue(state, -1, 1) != nullptr) {
        lua_pop(state, 1);
        return nullptr;
    }
    return function;
}

// Reads the functions into the CompanionGlobals and returns one converted value (or nil) for each copied
// value. [protected; arguments: CompanionGlobals]
int read_companion_globals(lua_State *state) {
    auto &globals = *static_cast<CompanionGlobals *>(lua_touserdata(state, 1));
    for(std::size_t index = 0; index < std::size(copied_functions); index++) {
        lua_getglobal(state, copied_functions[index]);
        globals.functions[index] = native_function_without_upvalues(state);
        lua_pop(state, 1);
    }
    for(const CopiedValue &value : copied_values) {
        const int type = lua_getglobal(state, value.name);
        switch(value.kind) {
        case ValueKind::integer:
            if(lua_isnumber(state, -1)) {
                const lua_Integer integer = lua_tointegerx(state, -1, nullptr);
                lua_pop(state, 1);
                lua_pushinteger(state, integer);
                continue;
            }
            break;
        case ValueKind::text:
            if(type == LUA_TSTRING || type == LUA_TNUMBER) {
                lua_tolstring(state, -1, nullptr);
                continue;
            }
            break;
        case ValueKind::boolean:
            if(type == LUA_TBOOLEAN) {
                continue;
            }
            break;
        }
        lua_pop(state, 1);
        lua_pushnil(state);
    }
    return copied_value_count;
}

// Reads the companion state; on success its converted values stay on its stack (pop them with
// release_companion_globals) and `globals` points into them.
bool read_companion_globals(lua_State *companion, CompanionGlobals &globals) {
    if(!call_protected(companion, read_companion_globals, &globals, 0, copied_value_count)) {
        return false;
    }
    const int first = lua_gettop(companion) - copied_value_count + 1;
    for(int index = 0; index < copied_value_count; index++) {
        auto &value = globals.values[index];
        const int slot = first + index;
        value.present = !lua_isnil(companion, slot);
        switch(copied_values[index].kind) {
        case ValueKind::integer:
            value.integer = lua_tointegerx(companion, slot, nullptr);
            break;
        case ValueKind::text:
            value.text = value.present ? lua_tolstring(companion, slot, &value.length) : nullptr;
            break;
        case ValueKind::boolean:
            value.boolean = lua_toboolean(companion, slot) != 0;
            break;
        }
    }
    return true;
}

void release_companion_globals(lua_State *companion) {
    lua_pop(companion, copied_value_count);
}

// Stores a new drovane table in the table at `table`. [-0, +0, m]
void store_drovane_table(lua_State *state, int table, const CompanionGlobals &globals) {
    table = lua_absindex(state, table);
    lua_pushliteral(state, "drovane");
    lua_newtable(state);
    for(std::size_t index = 0; index < std::size(copied_functions); index++) {
        if(globals.functions[index] != nullptr) {
            lua_pushcfunction(state, globals.functions[index]);
            lua_setfield(state, -2, copied_functions[index]);
        }
    }
    for(int index = 0; index < copied_value_count; index++) {
        const auto &value = globals.values[index];
        if(!value.present) {
            continue;
        }
        switch(copied_values[index].kind) {
        case ValueKind::integer:
            lua_pushinteger(state, value.integer);
            break;
        case ValueKind::text:
            lua_pushlstring(state, value.text, value.length);
            break;
        case ValueKind::boolean:
            lua_pushboolean(state, value.boolean);
            break;
        }
        lua_setfield(state, -2, copied_values[index].name);
    }
    lua_settable(state, table);
}

// [protected; arguments: CompanionGlobals, the table to store into]
int store_into_argument(lua_State *state) {
    store_drovane_table(state, 2, *static_cast<const CompanionGlobals *>(lua_touserdata(state, 1)));
    return 0;
}

// [protected; arguments: CompanionGlobals]
int store_into_vornelt_global(lua_State *state) {
    if(lua_getglobal(state, "Vornelt") == LUA_TTABLE) {
        store_drovane_table(state, -1, *static_cast<const CompanionGlobals *>(lua_touserdata(state, 1)));
    }
    return 0;
}

void log_population(const LuaPlugin &plugin) noexcept {
    try {
        logger.debug.logger_stream_print_formatted("Populating drovane table on Lua plugin {}...",
                                                   TextEncoding::log_safe_text(plugin.name()));
    }
    catch(...) {
    }
}

} // namespace

void lua_set_drovane_table(lua_State *state) {
    if(LuaLibrary::vornelt_drovane_script != nullptr) {
        lua_fill_drovane_table(state);
    }
}

void lua_fill_drovane_table(lua_State *state) {
    lua_State *companion = LuaLibrary::vornelt_drovane_script;
    CompanionGlobals globals{};
    if(companion == nullptr || !read_companion_globals(companion, globals)) {
        return;
    }
    lua_pushvalue(state, -1);
    call_protected(state, store_into_argument, &globals, 1, 0);
    release_companion_globals(companion);
}

int lua_populate_drovane_table(lua_State *) {
    lua_State *companion = LuaLibrary::vornelt_drovane_script;
    CompanionGlobals globals{};
    if(companion == nullptr || !read_companion_globals(companion, globals)) {
        return 0;
    }
    try {
        for(LuaPlugin *plugin : get_lua_plugins()) {
            if(plugin->state() != nullptr) {
                log_population(*plugin);
                call_protected(plugin->state(), store_into_vornelt_global, &globals, 0, 0);
            }
        }
    }
    catch(...) {
        // Only the list of plugins can fail (for memory); the plugins done so far keep their tables.
    }
    release_companion_globals(companion);
    return 0;
}

} // namespace Vornelt::Plugins
