#include "plugins/lua/lua_module_searchers.hpp"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/text_encoding.hpp"
#include "plugins/lua/lua_error.hpp"
#include "plugins/lua/lua_script_file.hpp"

namespace Vornelt::Plugins {

namespace {

// Every function here that calls Lua holds no object with a destructor, since Lua raises its errors with
// longjmp; the wide names live only in the helpers that touch no Lua state.

constexpr const char *ignore_mark = "-";          // a C module's name before it names the open function
constexpr const char *open_function = "luaopen_"; // the prefix of a C module's open function
constexpr const char *open_separator = "_";       // what a '.' of the name becomes in the open function

// The wide form of a file name of the package paths: UTF-8, or else text of the ANSI code page.
std::optional<std::wstring> wide_file_name(const char *file_name) {
    const std::string_view text = file_name;
    if(auto wide = TextEncoding::decode(text, TextEncoding::utf8_code_page)) {
        return wide;
    }
    return TextEncoding::decode(text, TextEncoding::ansi_code_page);
}

// Whether the file can be opened for reading, as Lua's searchers test it.
bool readable(const char *file_name) noexcept {
    try {
        const auto wide = wide_file_name(file_name);
        if(!wide) {
            return false;
        }
        FILE *file = _wfopen(wide->c_str(), L"r");
        if(file == nullptr) {
            return false;
        }
        std::fclose(file);
        return true;
    }
    catch(...) {
        return false;
    }
}

// Loads the Lua file as luaL_loadfile does: the chunk, or a message. [-0, +1, -]
int load_file(lua_State *state, const char *file_name) noexcept {
    try {
        const auto wide = wide_file_name(file_name);
        return load_lua_file(state, wide ? std::filesystem::path(*wide) : std::filesystem::path(),
                             std::string("@") + file_name);
    }
    catch(...) {
        push_error_message(state, "not enough memory");
        return LUA_ERRMEM;
    }
}

// Loads the library; null with the system's error code in `error` when it cannot be loaded.
HMODULE load_library(const char *file_name, DWORD &error) noexcept {
    try {
        const auto wide = wide_file_name(file_name);
        if(!wide) {
            error = ERROR_NO_UNICODE_TRANSLATION;
            return nullptr;
        }
        HMODULE library = LoadLibraryExW(wide->c_str(), nullptr, 0);
        error = library == nullptr ? GetLastError() : 0;
        return library;
    }
    catch(...) {
        error = ERROR_NOT_ENOUGH_MEMORY;
        return nullptr;
    }
}

// The system's message for the error code, or "system error N\n" when it has none that fits Lua's
// buffer of 128 characters. [-0, +1, m]
void push_system_error(lua_State *state, DWORD error) {
    wchar_t wide[128];
    char text[sizeof(wide) / sizeof(wide[0]) * 3 + 1];
    const DWORD length = FormatMessageW(FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_FROM_SYSTEM, nullptr, error, 0,
                                        wide, sizeof(wide) / sizeof(wide[0]), nullptr);
    const int size = length == 0 ? 0
                                 : WideCharToMultiByte(CP_UTF8, 0, wide, static_cast<int>(length), text,
                                                       static_cast<int>(sizeof(text)), nullptr, nullptr);
    if(size > 0) {
        lua_pushlstring(state, text, static_cast<std::size_t>(size));
    }
    else {
        lua_pushfstring(state, "system error %d\n", static_cast<int>(error));
    }
}

// Frees the loaded libraries, the last loaded first. [__gc of the library table]
int free_libraries(lua_State *state) {
    for(lua_Integer index = luaL_len(state, 1); index >= 1; index--) {
        lua_rawgeti(state, 1, index);
        FreeLibrary(static_cast<HMODULE>(lua_touserdata(state, -1)));
        lua_pop(state, 1);
    }
    return 0;
}

enum LookStatus { found = 0, library_error = 1, function_error = 2 };

// Pushes the function `symbol` of the library at `file_name`, loading the library unless the table
// `libraries` (file name -> handle, and a list of the handles) has it already; or an error message.
// [-0, +1, m]
LookStatus look_for_function(lua_State *state, int libraries, const char *file_name, const char *symbol) {
    lua_getfield(state, libraries, file_name);
    auto library = static_cast<HMODULE>(lua_touserdata(state, -1));
    lua_pop(state, 1);
    if(library == nullptr) {
        DWORD error = 0;
        library = load_library(file_name, error);
        if(library == nullptr) {
            push_system_error(state, error);
            return library_error;
        }
        lua_pushlightuserdata(state, library);
        lua_pushvalue(state, -1);
        lua_setfield(state, libraries, file_name);
        lua_rawseti(state, libraries, luaL_len(state, libraries) + 1);
    }
    auto function = reinterpret_cast<lua_CFunction>(reinterpret_cast<void *>(GetProcAddress(library, symbol)));
    if(function == nullptr) {
        push_system_error(state, GetLastError());
        return function_error;
    }
    lua_pushcfunction(state, function);
    return found;
}

// The open function of the C module `name` in the file: "luaopen_" and the name with its dots made
// underscores; for a name "X-Y", "luaopen_X", and "luaopen_Y" when the library has no "luaopen_X".
// [-0, +(2|3|4), m]
LookStatus load_open_function(lua_State *state, int libraries, const char *file_name, const char *name) {
    name = luaL_gsub(state, name, ".", open_separator);
    if(const char *mark = std::strchr(name, *ignore_mark)) {
        lua_pushlstring(state, name, static_cast<std::size_t>(mark - name));
        const char *symbol = lua_pushfstring(state, "%s%s", open_function, lua_tostring(state, -1));
        const LookStatus status = look_for_function(state, libraries, file_name, symbol);
        if(status != function_error) {
            return status;
        }
        name = mark + 1;
    }
    const char *symbol = lua_pushfstring(state, "%s%s", open_function, name);
    return look_for_function(state, libraries, file_name, symbol);
}

// Pushes the next template of the path and returns where the walk goes on; null when none is left.
const char *push_next_template(lua_State *state, const char *path) {
    while(*path == *LUA_PATH_SEP) {
        path++;
    }
    if(*path == '\0') {
        return nullptr;
    }
    const char *end = std::strchr(path, *LUA_PATH_SEP);
    if(end == nullptr) {
        end = path + std::strlen(path);
    }
    lua_pushlstring(state, path, static_cast<std::size_t>(end - path));
    return end;
}

// The first readable file of package[field]'s templates for the module `name`, pushed; when there is
// none, null and the list of the files tried ("\n\tno file '...'" each) pushed. [-0, +(3|4), e]
const char *find_file(lua_State *state, const char *name, const char *field) {
    lua_getfield(state, lua_upvalueindex(1), field);
    const char *path = lua_tostring(state, -1);
    if(path == nullptr) {
        luaL_error(state, "'package.%s' must be a string", field);
    }
    luaL_Buffer message;
    luaL_buffinit(state, &message);
    name = luaL_gsub(state, name, ".", LUA_DIRSEP);
    while((path = push_next_template(state, path)) != nullptr) {
        const char *file_name = luaL_gsub(state, lua_tostring(state, -1), LUA_PATH_MARK, name);
        lua_remove(state, -2);
        if(readable(file_name)) {
            return file_name;
        }
        lua_pushfstring(state, "\n\tno file '%s'", file_name);
        lua_remove(state, -2);
        luaL_addvalue(&message);
    }
    luaL_pushresult(&message);
    return nullptr;
}

// The loader and its file name, or the error of loading it (its message on the top). [-0, +2, e]
int finish_load(lua_State *state, bool loaded, const char *file_name) {
    if(!loaded) {
        return luaL_error(state, "error loading module '%s' from file '%s':\n\t%s", lua_tostring(state, 1), file_name,
                          lua_tostring(state, -1));
    }
    lua_pushstring(state, file_name);
    return 2;
}

// package.searchers[2]: the module as a Lua file of package.path. [upvalue: the package table]
int search_lua_module(lua_State *state) {
    const char *name = luaL_checkstring(state, 1);
    const char *file_name = find_file(state, name, "path");
    if(file_name == nullptr) {
        return 1;
    }
    return finish_load(state, load_file(state, file_name) == LUA_OK, file_name);
}

// package.searchers[3]: the module as a C library of package.cpath. [upvalues: the package table, the
// table of the loaded libraries]
int search_c_module(lua_State *state) {
    const char *name = luaL_checkstring(state, 1);
    const char *file_name = find_file(state, name, "cpath");
    if(file_name == nullptr) {
        return 1;
    }
    return finish_load(state, load_open_function(state, lua_upvalueindex(2), file_name, name) == found, file_name);
}

} // namespace

void replace_package_searchers(lua_State *state) {
    lua_getglobal(state, "package");
    const int package = lua_gettop(state);
    lua_getfield(state, package, "searchers");
    const int searchers = lua_gettop(state);

    lua_pushvalue(state, package);
    lua_pushcclosure(state, search_lua_module, 1);
    lua_rawseti(state, searchers, 2);

    lua_pushvalue(state, package);
    lua_newtable(state); // the loaded libraries, freed with the state
    lua_createtable(state, 0, 1);
    lua_pushcfunction(state, free_libraries);
    lua_setfield(state, -2, "__gc");
    lua_setmetatable(state, -2);
    lua_pushcclosure(state, search_c_module, 2);
    lua_rawseti(state, searchers, 3);

    lua_settop(state, package - 1);
}

} // namespace Vornelt::Plugins
