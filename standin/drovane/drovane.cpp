// Drovane, the sibling mod, as the stand-in game has it: a library with a copy of Lua 5.3 of its own
// (linked in statically, as the real mod's is), which the game loads and which runs every Lua script
// of <game directory>\drovane\scripts\ in a state of its own, in the order of the file names.
//
// What its scripts get:
//   console_out(text [, red, green, blue])    prints on the game's console (white by default)
//   execute_script(line)                      runs a line in the game's console
//   ticks()                                   the game's tick count
//   tick_rate()                               ticks per second (a closure that carries the rate)
//   set_callback(event, function name)        "map load" (after the game loaded a map; the map's name)
//                                             or "tick" (after each game tick)
//   set_timer(milliseconds, function name)    calls the function each time that much game time has
//                                             passed, until it returns false or stop_timer(id) is called
//   read_X(address), write_X(address, value)  memory of the game for X = bit (with a bit number before
//                                             the value), byte, char, word, short, dword, int, float,
//                                             string; an address outside accessible memory is an error
//   hud_message(text)                         written in Lua: shows the text on the console
//   script_name, map, map_is_protected, local_player_index, server_type, gametype
// A script may require a native module: "mods.NAME" is the game's mod NAME.dll, which the game loads
// before Drovane starts, and its entry luaopen_mods_NAME is called in the script's state.
//
// Drovane is built as the game is, for a stack of 4-byte alignment, and it enters what may reach the
// framework as the game does, with the stack at each of the four alignments in turn (the host's
// enter_rotated): a native module's loader and every function of the module's table and of its
// metatable, and its scripts (their chunks, callbacks and timers, and the closing of their states, which
// finalises what the modules left in them).
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include <lua.hpp>

#include "drovane_host.hpp"

namespace {

const DrovaneHost *host = nullptr;

constexpr double tick_milliseconds = 1000.0 / 30.0;

struct Timer {
    int id;
    double interval;
    double elapsed;
    std::string function;
};

struct Script {
    std::string name;
    lua_State *state;
    std::map<std::string, std::string> callbacks; ///< event -> global function
    std::vector<Timer> timers;
};

std::vector<std::unique_ptr<Script>> scripts;
int last_timer_id = 0;
std::string current_map;

void print(const std::string &text, float red = 1, float green = 1, float blue = 1) {
    host->console_print(text.c_str(), 1, red, green, blue);
}

void report_error(const Script &script, const char *what, lua_State *state) {
    const char *message = lua_tostring(state, -1);
    print("drovane: " + script.name + ": " + what + ": " + (message != nullptr ? message : "(no message)"), 1, 0.2F,
          0.2F);
    lua_pop(state, 1);
}

// The script whose state `state` is or belongs to (a coroutine); null for the states of others.
Script *script_of(lua_State *state) {
    lua_rawgeti(state, LUA_REGISTRYINDEX, LUA_RIDX_MAINTHREAD);
    lua_State *main = lua_tothread(state, -1);
    lua_pop(state, 1);
    auto script =
        std::find_if(scripts.begin(), scripts.end(), [&](const auto &record) { return record->state == main; });
    return script != scripts.end() ? script->get() : nullptr;
}

Script &check_script(lua_State *state, const char *function) {
    Script *script = script_of(state);
    if(script == nullptr) {
        luaL_error(state, "%s works only in a Drovane script", function);
    }
    return *script;
}

// ---- entries -----------------------------------------------------------------------------------------

std::uint32_t script_turn = 0; ///< Drovane's calls into its scripts
std::uint32_t module_turn = 0; ///< the scripts' calls of the native modules' functions

std::uint32_t word_of(const void *pointer) {
    return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(pointer));
}

/// lua_pcall, entered in turn.
int call_protected(lua_State *state, int arguments, int results) {
    const std::uint32_t words[] = {
        word_of(state), static_cast<std::uint32_t>(arguments), static_cast<std::uint32_t>(results), 0, 0, 0};
    return static_cast<int>(
        host->enter_rotated(&script_turn, reinterpret_cast<const void *>(&lua_pcallk), words, std::size(words)));
}

/// lua_close, entered in turn.
void close_state(lua_State *state) {
    const std::uint32_t words[] = {word_of(state)};
    host->enter_rotated(&script_turn, reinterpret_cast<const void *>(&lua_close), words, std::size(words));
}

/// A native module's C function entered in turn: its upvalues are the function's own (which it reads
/// where it had them), then the function.
int enter_module_function(lua_State *state) {
    int function = 1;
    while(lua_type(state, lua_upvalueindex(function + 1)) != LUA_TNONE) {
        function++;
    }
    const std::uint32_t words[] = {word_of(state)};
    return static_cast<int>(
        host->enter_rotated(&module_turn, lua_touserdata(state, lua_upvalueindex(function)), words, 1));
}

/// Pushes the C function at `index`, entered in turn.
void push_entered(lua_State *state, int index) {
    index = lua_absindex(state, index);
    const lua_CFunction function = lua_tocfunction(state, index);
    int upvalues = 0;
    while(lua_getupvalue(state, index, upvalues + 1) != nullptr) {
        upvalues++;
    }
    lua_pushlightuserdata(state, reinterpret_cast<void *>(function));
    lua_pushcclosure(state, enter_module_function, upvalues + 1);
}

/// Every C function of the table at `table`, entered in turn from now on.
void enter_functions_in_turn(lua_State *state, int table) {
    lua_pushnil(state);
    while(lua_next(state, table) != 0) {
        if(lua_tocfunction(state, -1) != nullptr) {
            push_entered(state, -1);
            lua_pushvalue(state, -3);
            lua_insert(state, -2);
            lua_rawset(state, table);
        }
        lua_pop(state, 1);
    }
}

/// A native module's loader (its upvalue), entered in turn; its module table's functions and those of
/// the table's metatable (its finaliser) are entered in turn from then on.
int enter_module_loader(lua_State *state) {
    const int results = enter_module_function(state);
    const int top = lua_gettop(state);
    if(results > 0 && lua_type(state, top) == LUA_TTABLE) {
        luaL_checkstack(state, 6, "no room to enter the module's functions");
        enter_functions_in_turn(state, top);
        if(lua_getmetatable(state, top)) {
            enter_functions_in_turn(state, lua_gettop(state));
            lua_pop(state, 1);
        }
    }
    return results;
}

// Calls the script's global function with the string argument (none when null); its first result is
// true unless it returned false. An error is reported and counts as false.
bool call_global(Script &script, const std::string &function, const char *argument) {
    lua_State *state = script.state;
    lua_getglobal(state, function.c_str());
    int arguments = 0;
    if(argument != nullptr) {
        lua_pushstring(state, argument);
        arguments = 1;
    }
    if(call_protected(state, arguments, 1) != LUA_OK) {
        report_error(script, function.c_str(), state);
        return false;
    }
    const bool result = !(lua_type(state, -1) == LUA_TBOOLEAN && !lua_toboolean(state, -1));
    lua_pop(state, 1);
    return result;
}

// ---- the game ----------------------------------------------------------------------------------------

int console_out(lua_State *state) {
    const char *text = luaL_checkstring(state, 1);
    const auto red = static_cast<float>(luaL_optnumber(state, 2, 1));
    const auto green = static_cast<float>(luaL_optnumber(state, 3, 1));
    const auto blue = static_cast<float>(luaL_optnumber(state, 4, 1));
    host->console_print(text, 1, red, green, blue);
    return 0;
}

int execute_script(lua_State *state) {
    host->execute_console_line(luaL_checkstring(state, 1));
    return 0;
}

int ticks(lua_State *state) {
    lua_pushinteger(state, host->tick_count());
    return 1;
}

int tick_rate(lua_State *state) {
    lua_pushvalue(state, lua_upvalueindex(1));
    return 1;
}

// Like every function here, it checks all it reads before it builds anything: Lua's errors jump.
int set_callback(lua_State *state) {
    const char *event = luaL_checkstring(state, 1);
    const char *function = luaL_checkstring(state, 2);
    if(std::strcmp(event, "map load") != 0 && std::strcmp(event, "tick") != 0) {
        return luaL_error(state, "unknown callback event '%s'", event);
    }
    check_script(state, "set_callback").callbacks[event] = function;
    return 0;
}

int set_timer(lua_State *state) {
    const lua_Number interval = luaL_checknumber(state, 1);
    const char *function = luaL_checkstring(state, 2);
    luaL_argcheck(state, interval > 0, 1, "the interval must be positive");
    Script &script = check_script(state, "set_timer");
    script.timers.push_back({++last_timer_id, interval, 0, function});
    lua_pushinteger(state, last_timer_id);
    return 1;
}

int stop_timer(lua_State *state) {
    const lua_Integer id = luaL_checkinteger(state, 1);
    auto &timers = check_script(state, "stop_timer").timers;
    timers.erase(std::remove_if(timers.begin(), timers.end(), [&](const Timer &timer) { return timer.id == id; }),
                 timers.end());
    return 0;
}

// ---- memory ------------------------------------------------------------------------------------------

// Whether every page of the `size` bytes at `address` is committed with the access asked for.
bool accessible(std::uintptr_t address, std::size_t size, bool write) {
    const DWORD readable = PAGE_READONLY | PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READ |
                           PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;
    const DWORD writable = PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;
    std::uintptr_t position = address;
    const std::uintptr_t end = address + size;
    if(end < address) {
        return false;
    }
    while(position < end) {
        MEMORY_BASIC_INFORMATION region;
        if(VirtualQuery(reinterpret_cast<const void *>(position), &region, sizeof(region)) == 0 ||
           region.State != MEM_COMMIT || (region.Protect & (write ? writable : readable)) == 0 ||
           (region.Protect & PAGE_GUARD) != 0) {
            return false;
        }
        position = reinterpret_cast<std::uintptr_t>(region.BaseAddress) + region.RegionSize;
    }
    return true;
}

std::uintptr_t check_address(lua_State *state, std::size_t size, bool write) {
    const lua_Integer address = luaL_checkinteger(state, 1);
    if(address < 0 || address > 0xFFFFFFFF || !accessible(static_cast<std::uintptr_t>(address), size, write)) {
        char message[32];
        std::snprintf(message, sizeof(message), "invalid address 0x%08llX", static_cast<unsigned long long>(address));
        luaL_error(state, "%s", message);
    }
    return static_cast<std::uintptr_t>(address);
}

template <typename T>
int read_value(lua_State *state) {
    T value;
    std::memcpy(&value, reinterpret_cast<const void *>(check_address(state, sizeof(T), false)), sizeof(T));
    if constexpr(std::is_floating_point_v<T>) {
        lua_pushnumber(state, value);
    }
    else {
        lua_pushinteger(state, value);
    }
    return 1;
}

template <typename T>
int write_value(lua_State *state) {
    T value;
    if constexpr(std::is_floating_point_v<T>) {
        value = static_cast<T>(luaL_checknumber(state, 2));
    }
    else {
        value = static_cast<T>(luaL_checkinteger(state, 2));
    }
    std::memcpy(reinterpret_cast<void *>(check_address(state, sizeof(T), true)), &value, sizeof(T));
    return 0;
}

int read_bit(lua_State *state) {
    const lua_Integer bit = luaL_checkinteger(state, 2);
    luaL_argcheck(state, bit >= 0 && bit < 8, 2, "bit out of range");
    const auto byte = *reinterpret_cast<const std::uint8_t *>(check_address(state, 1, false));
    lua_pushinteger(state, (byte >> bit) & 1);
    return 1;
}

int write_bit(lua_State *state) {
    const lua_Integer bit = luaL_checkinteger(state, 2);
    luaL_argcheck(state, bit >= 0 && bit < 8, 2, "bit out of range");
    const bool set = lua_isboolean(state, 3) ? lua_toboolean(state, 3) != 0 : luaL_checkinteger(state, 3) != 0;
    auto &byte = *reinterpret_cast<std::uint8_t *>(check_address(state, 1, true));
    byte = static_cast<std::uint8_t>(set ? byte | 1 << bit : byte & ~(1 << bit));
    return 0;
}

// A text of at most 4096 characters, up to its zero.
int read_string(lua_State *state) {
    const std::uintptr_t address = check_address(state, 1, false);
    std::size_t length = 0;
    while(length < 4096 && accessible(address + length, 1, false) &&
          reinterpret_cast<const char *>(address)[length] != '\0') {
        length++;
    }
    lua_pushlstring(state, reinterpret_cast<const char *>(address), length);
    return 1;
}

int write_string(lua_State *state) {
    std::size_t length = 0;
    const char *text = luaL_checklstring(state, 2, &length);
    std::memcpy(reinterpret_cast<void *>(check_address(state, length + 1, true)), text, length + 1);
    return 0;
}

// ---- scripts -----------------------------------------------------------------------------------------

const luaL_Reg api[] = {
    {"console_out", console_out},
    {"execute_script", execute_script},
    {"ticks", ticks},
    {"set_callback", set_callback},
    {"set_timer", set_timer},
    {"stop_timer", stop_timer},
    {"read_bit", read_bit},
    {"write_bit", write_bit},
    {"read_byte", read_value<std::uint8_t>},
    {"write_byte", write_value<std::uint8_t>},
    {"read_char", read_value<std::int8_t>},
    {"write_char", write_value<std::int8_t>},
    {"read_word", read_value<std::uint16_t>},
    {"write_word", write_value<std::uint16_t>},
    {"read_short", read_value<std::int16_t>},
    {"write_short", write_value<std::int16_t>},
    {"read_dword", read_value<std::uint32_t>},
    {"write_dword", write_value<std::uint32_t>},
    {"read_int", read_value<std::int32_t>},
    {"write_int", write_value<std::int32_t>},
    {"read_float", read_value<float>},
    {"write_float", write_value<float>},
    {"read_string", read_string},
    {"write_string", write_string},
    {nullptr, nullptr},
};

constexpr const char *lua_part_of_api = "function hud_message(text) console_out(text, 0.6, 0.8, 1) end";

// The searcher of native modules named "mods.NAME": the game's mod NAME.dll.
int search_game_mods(lua_State *state) {
    const char *name = luaL_checkstring(state, 1);
    if(std::strncmp(name, "mods.", 5) != 0) {
        lua_pushfstring(state, "\n\tnot a game mod: '%s'", name);
        return 1;
    }
    const std::string library = std::string(name + 5) + ".dll";
    HMODULE module = GetModuleHandleA(library.c_str());
    if(module == nullptr) {
        lua_pushfstring(state, "\n\tno game mod '%s' loaded", library.c_str());
        return 1;
    }
    std::string entry = std::string("luaopen_") + name;
    std::replace(entry.begin(), entry.end(), '.', '_');
    auto function = reinterpret_cast<lua_CFunction>(reinterpret_cast<void *>(GetProcAddress(module, entry.c_str())));
    if(function == nullptr) {
        lua_pushfstring(state, "\n\tno entry '%s' in game mod '%s'", entry.c_str(), library.c_str());
        return 1;
    }
    lua_pushlightuserdata(state, reinterpret_cast<void *>(function));
    lua_pushcclosure(state, enter_module_loader, 1);
    lua_pushstring(state, library.c_str());
    return 2;
}

void set_text(lua_State *state, const char *name, const std::string &value) {
    lua_pushlstring(state, value.data(), value.size());
    lua_setglobal(state, name);
}

void set_globals(Script &script) {
    lua_State *state = script.state;
    lua_pushglobaltable(state);
    luaL_setfuncs(state, api, 0);
    lua_pop(state, 1);
    lua_pushinteger(state, 30);
    lua_pushcclosure(state, tick_rate, 1);
    lua_setglobal(state, "tick_rate");
    luaL_dostring(state, lua_part_of_api);
    set_text(state, "script_name", script.name);
    set_text(state, "map", current_map);
    lua_pushboolean(state, false);
    lua_setglobal(state, "map_is_protected");
    lua_pushinteger(state, 0);
    lua_setglobal(state, "local_player_index");
    set_text(state, "server_type", "none");
    set_text(state, "gametype", "none");

    // package.searchers: the game's mods before the C searchers.
    lua_getglobal(state, "package");
    lua_getfield(state, -1, "searchers");
    for(auto index = static_cast<lua_Integer>(luaL_len(state, -1)); index >= 3; index--) {
        lua_rawgeti(state, -1, index);
        lua_rawseti(state, -2, index + 1);
    }
    lua_pushcfunction(state, search_game_mods);
    lua_rawseti(state, -2, 3);
    lua_pop(state, 2);
}

std::string utf8_of(const std::wstring &text) {
    const int size =
        WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string result(static_cast<std::size_t>(std::max(size, 0)), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), result.data(), size, nullptr, nullptr);
    return result;
}

void run_script(const std::filesystem::path &path) {
    std::ifstream file(path, std::ios::binary);
    const std::string code{std::istreambuf_iterator<char>(file), {}};
    auto script = std::make_unique<Script>();
    script->name = utf8_of(path.filename().wstring());
    script->state = luaL_newstate();
    luaL_openlibs(script->state);
    Script &record = *scripts.emplace_back(std::move(script));
    set_globals(record);
    const std::string chunk_name = "@" + record.name;
    if(luaL_loadbufferx(record.state, code.data(), code.size(), chunk_name.c_str(), "t") != LUA_OK) {
        report_error(record, "load", record.state);
        return;
    }
    if(call_protected(record.state, 0, 0) != LUA_OK) {
        report_error(record, "run", record.state);
    }
}

} // namespace

extern "C" {

__declspec(dllexport) void drovane_start(const DrovaneHost *game) {
    host = game;
    const std::filesystem::path folder = std::filesystem::path(game->game_directory) / L"drovane" / L"scripts";
    std::vector<std::filesystem::path> files;
    std::error_code error;
    for(const auto &entry : std::filesystem::directory_iterator(folder, error)) {
        if(entry.is_regular_file() && entry.path().extension() == L".lua") {
            files.push_back(entry.path());
        }
    }
    std::sort(files.begin(), files.end());
    for(const auto &file : files) {
        run_script(file);
    }
}

__declspec(dllexport) void drovane_game_tick() {
    // A script's callback may add timers and callbacks: walk by index, copy what is called.
    for(std::size_t index = 0; index < scripts.size(); index++) {
        Script &script = *scripts[index];
        if(auto callback = script.callbacks.find("tick"); callback != script.callbacks.end()) {
            call_global(script, std::string(callback->second), nullptr);
        }
        for(std::size_t timer = 0; timer < script.timers.size(); timer++) {
            Timer &due = script.timers[timer];
            due.elapsed += tick_milliseconds;
            if(due.elapsed + 1e-9 < due.interval) {
                continue;
            }
            due.elapsed -= due.interval;
            const int id = due.id;
            const std::string function = due.function;
            if(!call_global(script, function, nullptr)) {
                auto &timers = script.timers;
                timers.erase(std::remove_if(timers.begin(), timers.end(), [&](const Timer &t) { return t.id == id; }),
                             timers.end());
            }
        }
    }
}

__declspec(dllexport) void drovane_map_loaded(const char *map_name) {
    current_map = map_name;
    for(std::size_t index = 0; index < scripts.size(); index++) {
        Script &script = *scripts[index];
        set_text(script.state, "map", current_map);
        if(auto callback = script.callbacks.find("map load"); callback != script.callbacks.end()) {
            call_global(script, std::string(callback->second), map_name);
        }
    }
}

__declspec(dllexport) void drovane_stop() {
    for(auto &script : scripts) {
        close_state(script->state);
    }
    scripts.clear();
}
}
