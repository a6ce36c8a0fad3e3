// The native module mods.vornelt in states of Drovane's scripts, and Vornelt.drovane in Lua plugins.
// Here the scripts' states are made by the framework's own copy of Lua; the scenario tests load the
// module into the stand-in of Drovane, whose copy of Lua is its own.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <filesystem>
#include <iterator>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <vornelt/event/map_load.hpp>
#include <vornelt/plugins/drovane.hpp>

#include "core/clipboard.hpp"
#include "engine/console_sink.hpp"
#include "engine/vehicle_seat.hpp"
#include "features/tag_importing/tag_data_importing_state.hpp"
#include "lua_test_support.hpp"
#include "map_files.hpp"

namespace {

using Vornelt::LuaLibrary::vornelt_drovane_script;
using VorneltTest::expect_lua_error;
using VorneltTest::metadata_of;
using VorneltTest::run_lua;
using Strings = std::vector<std::string>;

std::string plugin_named(const std::string &name) {
    return metadata_of(name) + "function PluginInit() return true end\n";
}

// What the scripts' native functions and the game console saw.
Strings notes;
lua_State *last_caller = nullptr;
struct ConsoleLine {
    std::string text;
    Vornelt::Engine::ColorARGB color;
};
std::vector<ConsoleLine> console_lines;

void record_console_line(const std::string &text, const Vornelt::Engine::ColorARGB &color) noexcept {
    console_lines.push_back({text, color});
}

// Drovane's native functions as the tests give them to its scripts.
int note(lua_State *state) {
    last_caller = state;
    notes.emplace_back(luaL_checkstring(state, 1));
    return 0;
}

int read_dword(lua_State *state) {
    const auto address = static_cast<std::uintptr_t>(luaL_checkinteger(state, 1));
    lua_pushinteger(state, *reinterpret_cast<const std::uint32_t *>(address));
    return 1;
}

int upvalue_of_closure(lua_State *state) {
    lua_pushvalue(state, lua_upvalueindex(1));
    return 1;
}

// A script of Drovane: a state of its own with the standard libraries and its "script_name", in which
// require "mods.vornelt" reaches the module's entry as Drovane's loader reaches it.
class DrovaneScript {
public:
    explicit DrovaneScript(const std::string &name) : state_(luaL_newstate()) {
        luaL_openlibs(state_);
        lua_pushstring(state_, name.c_str());
        lua_setglobal(state_, "script_name");
        luaL_getsubtable(state_, LUA_REGISTRYINDEX, LUA_PRELOAD_TABLE);
        lua_pushcfunction(state_, luaopen_mods_vornelt);
        lua_setfield(state_, -2, "mods.vornelt");
        lua_pop(state_, 1);
    }
    ~DrovaneScript() { close(); }
    DrovaneScript(const DrovaneScript &) = delete;
    DrovaneScript &operator=(const DrovaneScript &) = delete;

    lua_State *state() const { return state_; }
    std::string run(const std::string &code) { return run_lua(state_, code); }

    /// Requires the module into the global `vornelt`, as a script's first line does.
    void require_module() { EXPECT_EQ(run("vornelt = require 'mods.vornelt'"), ""); }

    void set_function(const char *name, lua_CFunction function) {
        lua_pushcfunction(state_, function);
        lua_setglobal(state_, name);
    }

    void close() {
        if(state_ != nullptr) {
            lua_close(state_);
            state_ = nullptr;
        }
    }

private:
    lua_State *state_;
};

void raise_map_load(const std::string &map_name) {
    using namespace Vornelt::Event;
    MapLoadEvent before(EVENT_TIME_BEFORE, {map_name});
    EventHandler<MapLoadEvent>::dispatch(before);
    MapLoadEvent after(EVENT_TIME_AFTER, {map_name});
    EventHandler<MapLoadEvent>::dispatch(after);
}

constexpr const char *sorted_keys = "local keys = {} for key in pairs(%s) do keys[#keys + 1] = key end "
                                    "table.sort(keys) return table.concat(keys, ' ')";

std::string keys_of(lua_State *state, const std::string &table) {
    char code[256];
    std::snprintf(code, sizeof(code), sorted_keys, table.c_str());
    return run_lua(state, code);
}

class DrovaneModule : public VorneltTest::LuaPluginTest {
protected:
    void SetUp() override {
        LuaPluginTest::SetUp();
        notes.clear();
        console_lines.clear();
        last_caller = nullptr;
        previous_sink_ = Vornelt::Engine::set_console_sink(record_console_line);
    }
    void TearDown() override {
        Vornelt::Engine::set_console_sink(previous_sink_);
        LuaPluginTest::TearDown();
    }

    /// The companion script with a few of Drovane's globals: two native functions, a closure, a Lua
    /// function and a value under names that are copied, and the callback registration of Drovane,
    /// which notes what it was asked.
    void give_drovane_globals(DrovaneScript &script) {
        script.set_function("console_out", note);
        script.set_function("read_dword", read_dword);
        lua_pushinteger(script.state(), 30);
        lua_pushcclosure(script.state(), upvalue_of_closure, 1);
        lua_setglobal(script.state(), "ticks");
        EXPECT_EQ(script.run("function tick_rate() return 30 end get_tag = 42"
                             " function set_callback(kind, name) registered = kind .. ' ' .. name end"),
                  "");
    }

    Vornelt::Engine::ConsoleSink previous_sink_ = nullptr;
};

TEST_F(DrovaneModule, TheCompanionScriptGivesEveryPluginTheNativeFunctionsAndValuesOfItsState) {
    auto &early = initialised("early.lua", plugin_named("Early"));
    EXPECT_EQ(run_lua(early.state(), "return Vornelt.drovane"), "nil");

    DrovaneScript companion("vornelt.lua");
    give_drovane_globals(companion);
    EXPECT_EQ(companion.run("local_player_index = '2' map = 42 map_is_protected = 1 server_type = 'dedicated'"), "");
    EXPECT_EQ(companion.run("return require 'mods.vornelt'"), "true");
    EXPECT_EQ(vornelt_drovane_script, companion.state());
    EXPECT_EQ(companion.run("return type(load_vornelt_drovane_table), registered"),
              "function|map load load_vornelt_drovane_table");
    EXPECT_TRUE(logged("DEBUG [Vornelt] Populating drovane table on Lua plugin Early...")) << log_text();

    // The closure, the Lua function, the non-function, the number under map_is_protected and the missing
    // gametype are left out; the others are converted.
    EXPECT_EQ(keys_of(early.state(), "Vornelt.drovane"), "console_out local_player_index map read_dword server_type");
    EXPECT_EQ(run_lua(early.state(), "local d = Vornelt.drovane "
                                     "return math.type(d.local_player_index), d.local_player_index, type(d.map), d.map,"
                                     " d.server_type"),
              "integer|2|string|42|dedicated");

    // The copies are Drovane's own functions, called with the plugin's state.
    const std::uint32_t word = 0xC0FFEE;
    EXPECT_EQ(run_lua(early.state(), "Vornelt.drovane.console_out('from a plugin') return Vornelt.drovane.read_dword(" +
                                         std::to_string(reinterpret_cast<std::uintptr_t>(&word)) + ")"),
              std::to_string(word));
    EXPECT_EQ(notes, Strings{"from a plugin"});
    EXPECT_EQ(last_caller, early.state());

    // A plugin made afterwards has the table from the start.
    auto &late = initialised("late.lua", plugin_named("Late"));
    EXPECT_EQ(run_lua(late.state(), "return Vornelt.drovane.map, Vornelt.drovane.console_out ~= nil"), "42|true");
}

TEST_F(DrovaneModule, EachRefreshGivesEveryPluginAFreshTable) {
    DrovaneScript companion("vornelt.lua");
    give_drovane_globals(companion);
    EXPECT_EQ(companion.run("map = 'first' require 'mods.vornelt'"), "");

    auto &keeper = initialised("keeper.lua", plugin_named("Keeper"));
    auto &odd = initialised("odd.lua", plugin_named("Odd"));
    EXPECT_EQ(run_lua(keeper.state(), "kept = Vornelt.drovane kept.extra = 1"), "");
    EXPECT_EQ(run_lua(odd.state(), "Vornelt = 5"), "");

    // At the next map load Drovane calls the refresh; the values of that moment are copied.
    EXPECT_EQ(companion.run("map = 'second' local_player_index = 2.5 map_is_protected = true gametype = 3 "
                            "console_out = nil load_vornelt_drovane_table()"),
              "");
    EXPECT_EQ(run_lua(keeper.state(), "local d = Vornelt.drovane return d ~= kept, d.extra, d.map, kept.map"),
              "true|nil|second|first");
    EXPECT_EQ(keys_of(keeper.state(), "Vornelt.drovane"),
              "gametype local_player_index map map_is_protected read_dword");
    EXPECT_EQ(run_lua(keeper.state(), "local d = Vornelt.drovane return d.local_player_index, d.map_is_protected,"
                                      " type(d.gametype), d.gametype"),
              "0|true|string|3");
    EXPECT_EQ(run_lua(odd.state(), "return Vornelt"), "5");

    EXPECT_EQ(companion.run("map = {} local_player_index = 'x' load_vornelt_drovane_table()"), "");
    EXPECT_EQ(keys_of(keeper.state(), "Vornelt.drovane"), "gametype map_is_protected read_dword");
}

TEST_F(DrovaneModule, AClosedCompanionStateIsForgotten) {
    {
        DrovaneScript first("vornelt.lua");
        DrovaneScript second("vornelt.lua");
        give_drovane_globals(first);
        give_drovane_globals(second);
        EXPECT_EQ(first.run("require 'mods.vornelt'"), "");
        EXPECT_EQ(second.run("require 'mods.vornelt'"), "");
        EXPECT_EQ(vornelt_drovane_script, second.state());
        // The state that was replaced closes without touching the one that replaced it.
        first.close();
        EXPECT_EQ(vornelt_drovane_script, second.state());
        second.close();
        EXPECT_EQ(vornelt_drovane_script, nullptr);
    }
    auto &plugin = initialised("after.lua", plugin_named("After"));
    EXPECT_EQ(run_lua(plugin.state(), "return Vornelt.drovane"), "nil");
}

TEST_F(DrovaneModule, TheCompanionPathLogsAFailedCallbackRegistrationAndOnlyTheExactNameTakesIt) {
    DrovaneScript companion("vornelt.lua");
    EXPECT_EQ(companion.run("return require 'mods.vornelt'"), "true");
    const auto lines = log_lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(
        lines.back().rfind("DEBUG [Vornelt] Error loading Drovane Lua hijacker script: attempt to call a nil value", 0),
        0u)
        << log_text();
    EXPECT_EQ(vornelt_drovane_script, companion.state());
    companion.close();

    DrovaneScript other_case("Vornelt.lua");
    EXPECT_EQ(other_case.run("return type(require 'mods.vornelt'), load_vornelt_drovane_table"), "table|nil");
    EXPECT_EQ(vornelt_drovane_script, nullptr);
}

TEST_F(DrovaneModule, TheModuleTableHoldsTheVersionAndTheFunctions) {
    DrovaneScript script("script.lua");
    script.require_module();
    EXPECT_EQ(keys_of(script.state(), "vornelt"),
              "get_clipboard import_tag_data set_callback set_clipboard unit_enter_vehicle unit_exit_vehicle version");
    EXPECT_EQ(keys_of(script.state(), "getmetatable(vornelt)"), "__gc");
    EXPECT_EQ(script.run("return vornelt.version, require 'mods.vornelt' == vornelt"), "1.1.0-rc.1|true");
}

TEST_F(DrovaneModule, MapLoadCallbacksRunBeforeEachMapLoadInTheOrderOfTheScripts) {
    DrovaneScript first("first.lua");
    DrovaneScript failing("failing.lua");
    DrovaneScript last("last.lua");
    for(auto *script : {&first, &failing, &last}) {
        script->require_module();
    }
    EXPECT_EQ(first.run("function old(map) console_out('old ' .. map) end "
                        "function new(map) console_out('first ' .. map) end "
                        "vornelt.set_callback('map file load', 'old') vornelt.set_callback('map file load', 'new')"),
              "");
    failing.set_function("console_out", note);
    first.set_function("console_out", note);
    last.set_function("console_out", note);
    EXPECT_EQ(failing.run("vornelt.set_callback('map file load', 'missing')"), "");
    EXPECT_EQ(last.run("function last_callback(map) console_out('last ' .. map) end "
                       "vornelt.set_callback('map file load', 'last_callback')"),
              "");

    raise_map_load("bloodgulch");
    EXPECT_EQ(notes, (Strings{"first bloodgulch", "last bloodgulch"}));
    ASSERT_EQ(console_lines.size(), 1u);
    EXPECT_NE(console_lines[0].text.find("attempt to call a nil value"), std::string::npos) << console_lines[0].text;
    EXPECT_EQ(console_lines[0].color.alpha, 1.0F);
    EXPECT_EQ(console_lines[0].color.red, 0.0F);
    EXPECT_EQ(console_lines[0].color.green, 0.0F);
    EXPECT_EQ(console_lines[0].color.blue, 1.0F);

    // A closed script's record is gone: its callback is never called again.
    first.close();
    failing.close();
    raise_map_load("wizard");
    EXPECT_EQ(notes, (Strings{"first bloodgulch", "last bloodgulch", "last wizard"}));
    EXPECT_EQ(console_lines.size(), 1u);
}

TEST_F(DrovaneModule, EveryFunctionChecksItsArguments) {
    DrovaneScript script("script.lua");
    script.require_module();
    const struct {
        const char *call; ///< a function of the module and its arguments
        const char *error;
    } cases[] = {
        {"set_callback, 'map file load'", "invalid number of arguments in vornelt set_callback function"},
        {"set_callback, 'map load', 'f'", "invalid callback in vornelt set_callback function"},
        {"set_callback, '', 'f'", "invalid callback in vornelt set_callback function"},
        {"set_callback, 'map file load', {}",
         "bad argument #2 to 'mods.vornelt.set_callback' (string expected, got table)"},
        {"import_tag_data, 'other', 'weapons\\\\gun'",
         "invalid number of arguments in vornelt import_tag_data function"},
        // Outside a map load callback: an unknown class first, then the context.
        {"import_tag_data, 'other', 'weapons\\\\gun', 'Weapon'",
         "invalid tag class in vornelt import_tag_data function"},
        {"import_tag_data, 'other', 'weapons\\\\gun', 'weapon'",
         "vornelt import_tag_data function is not allowed in this context"},
        {"unit_enter_vehicle, 1, 2", "invalid number of arguments in vornelt unit_enter_vehicle"},
        {"unit_enter_vehicle, 'unit', 2, 0",
         "bad argument #1 to 'mods.vornelt.unit_enter_vehicle' (number expected, got string)"},
        {"unit_exit_vehicle", "invalid number of arguments in vornelt unit_exit_vehicle"},
        {"get_clipboard, 1", "invalid number of arguments in vornelt get_clipboard"},
        {"set_clipboard", "invalid number of arguments in vornelt set_clipboard"},
        {"set_clipboard, 'a', 'b'", "invalid number of arguments in vornelt set_clipboard"},
    };
    for(const auto &c : cases) {
        SCOPED_TRACE(c.call);
        expect_lua_error(script.run(std::string("return pcall(vornelt.") + c.call + ")"), c.error);
    }
}

TEST_F(DrovaneModule, TagImportsAreAskedForOnlyInsideAMapLoadCallback) {
    // The maps folder of the working directory holds a secondary map.
    const auto directory = VorneltTest::fresh_test_directory("maps");
    VorneltTest::install_maps(directory, {"armory"});
    const auto working_directory = std::filesystem::current_path();
    std::filesystem::current_path(directory);
    DrovaneScript script("script.lua");
    script.require_module();
    EXPECT_EQ(script.run("function on_load(map)"
                         "  inside = {pcall(vornelt.import_tag_data, 'armory', 'weapons\\\\gun\\\\gun', 'weapon')}"
                         "  missing = {pcall(vornelt.import_tag_data, 'other', 'weapons\\\\gun', 'weapon')}"
                         "  outside = {pcall(vornelt.import_tag_data, 'maps\\\\armory', 'weapons\\\\gun', 'weapon')}"
                         "  unknown = {pcall(vornelt.import_tag_data, 'armory', 'weapons\\\\gun', 'gun')}"
                         " end vornelt.set_callback('map file load', 'on_load')"),
              "");
    auto &pending = Vornelt::Features::importing_state().pending_secondary_maps;
    pending.clear();
    const auto lines = lines_during([] { raise_map_load("bloodgulch"); });
    std::filesystem::current_path(working_directory);
    EXPECT_EQ(script.run("return inside[1], missing[1], outside[1], unknown[1], unknown[2]"),
              "true|true|true|false|invalid tag class in vornelt import_tag_data function");
    // The request is the real one: the map is read and the tag waits for the map's tag data step. A map
    // that cannot be found, or a name that is not a plain file name, is logged.
    ASSERT_EQ(pending.size(), 1u);
    EXPECT_EQ(pending[0]->name, "armory");
    EXPECT_EQ(pending[0]->requested_tags, (std::vector<std::pair<std::string, Vornelt::Engine::TagClassInt>>{
                                              {"weapons\\gun\\gun", Vornelt::Engine::TAG_CLASS_WEAPON}}));
    pending.clear();
    Strings errors;
    std::copy_if(lines.begin(), lines.end(), std::back_inserter(errors),
                 [](const std::string &line) { return line.starts_with("ERROR"); });
    EXPECT_EQ(errors,
              (Strings{"ERROR [Vornelt] Failed to import tag weapons\\gun from map other: Map not found",
                       "ERROR [Vornelt] Failed to import tag weapons\\gun from map maps\\armory: Map not found"}));
    expect_lua_error(script.run("return pcall(vornelt.import_tag_data, 'armory', 'weapons\\\\gun', 'weapon')"),
                     "vornelt import_tag_data function is not allowed in this context");
}

TEST_F(DrovaneModule, UnitsEnterAndLeaveVehiclesThroughTheGame) {
    DrovaneScript script("script.lua");
    script.require_module();
    // No game runs here: its object table is empty, so no handle names an object, and nothing reaches
    // the game's functions (leaving a vehicle would find none to call).
    expect_lua_error(script.run("return pcall(vornelt.unit_enter_vehicle, 0x10001, 0x20002, 0)"),
                     "invalid unit handle in vornelt unit_enter_vehicle");
    const auto lines = lines_during([&] {
        expect_lua_error(script.run("return pcall(vornelt.unit_exit_vehicle, 0x10001)"),
                         "invalid unit handle in vornelt unit_exit_vehicle");
    });
    EXPECT_EQ(lines, Strings{});
}

// Empties the clipboard as another program would.
void empty_clipboard() {
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    CloseClipboard();
}

// Puts wide text on the clipboard as another program would.
void put_foreign_text(const std::wstring &text) {
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(wchar_t));
    std::memcpy(GlobalLock(block), text.c_str(), (text.size() + 1) * sizeof(wchar_t));
    GlobalUnlock(block);
    SetClipboardData(CF_UNICODETEXT, block);
    CloseClipboard();
}

// The clipboard's Unicode text as another program reads it.
std::wstring foreign_text() {
    std::wstring text;
    if(OpenClipboard(nullptr)) {
        HANDLE block = GetClipboardData(CF_UNICODETEXT);
        if(const auto *characters = block != nullptr ? static_cast<const wchar_t *>(GlobalLock(block)) : nullptr) {
            text = characters;
            GlobalUnlock(block);
        }
        CloseClipboard();
    }
    return text;
}

TEST_F(DrovaneModule, TheClipboardCarriesTheGamesAnsiText) {
    ASSERT_EQ(GetACP(), 1252u) << "the letters below are those of the Western European ANSI code page";
    DrovaneScript script("script.lua");
    script.require_module();
    // A byte above 0x7F comes back as it went, and other programs read the letter that it stands for.
    EXPECT_EQ(script.run("vornelt.set_clipboard('caf\\233') return vornelt.get_clipboard()"), "caf\xE9");
    EXPECT_EQ(foreign_text(), L"caf\u00e9");
    // Bytes are not read as UTF-8 on the way: these come back as they are too.
    const std::string utf8 = "Gr\xC3\xBC\xC3\x9F"
                             "e, \xCE\xA9\xCE\xBC\xCE\xAD\xCE\xB3\xCE\xB1 \xF0\x9F\x98\x80";
    EXPECT_EQ(script.run("vornelt.set_clipboard('" + utf8 + "') return vornelt.get_clipboard()"), utf8);
    EXPECT_EQ(script.run("vornelt.set_clipboard(42) return vornelt.get_clipboard()"), "42");

    empty_clipboard();
    EXPECT_EQ(script.run("return vornelt.get_clipboard() == ''"), "true");
    // Another program's Unicode text arrives in the ANSI code page.
    put_foreign_text(L"wide \u00e4");
    EXPECT_EQ(script.run("return vornelt.get_clipboard()"), "wide \xE4");
}

// The block in which the clipboard takes a text ends with a zero of its own: a short text's block in
// memory that a long one's held (Windows hands freed memory out again as it was, without clearing it)
// reads back to its own end, as another program reads it from the clipboard. (Wine's clipboard ends the
// texts that it hands on with a zero of its own, so only the block itself shows a missing one.)
TEST(ClipboardTextBlock, AShortTextAfterALongOneEndsAtItsOwnEnd) {
    const std::string long_text(4000, 'x');
    for(const std::string short_text : {"short", "a", ""}) {
        SCOPED_TRACE(short_text);
        GlobalFree(Vornelt::Clipboard::text_block(long_text));
        HGLOBAL block = Vornelt::Clipboard::text_block(short_text);
        ASSERT_EQ(GlobalSize(block), short_text.size() + 1);
        const auto *bytes = static_cast<const char *>(GlobalLock(block));
        ASSERT_NE(bytes, nullptr);
        EXPECT_EQ(std::string(bytes, strnlen(bytes, GlobalSize(block))), short_text);
        GlobalUnlock(block);
        GlobalFree(block);
    }
}

TEST_F(DrovaneModule, AClipboardThatCannotBeOpenedIsAnError) {
    DrovaneScript script("script.lua");
    script.require_module();
    std::mutex mutex;
    std::condition_variable changed;
    bool opened = false;
    bool done = false;
    // Another program's window holds the clipboard open.
    std::thread holder([&] {
        HWND window = CreateWindowExW(0, L"STATIC", L"holder", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
        const bool open = window != nullptr && OpenClipboard(window) != 0;
        std::unique_lock lock(mutex);
        opened = true;
        changed.notify_all();
        changed.wait(lock, [&] { return done; });
        if(open) {
            CloseClipboard();
        }
        if(window != nullptr) {
            DestroyWindow(window);
        }
    });
    {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return opened; });
    }
    expect_lua_error(script.run("return pcall(vornelt.get_clipboard)"), "Cannot open clipboard");
    expect_lua_error(script.run("return pcall(vornelt.set_clipboard, 'x')"), "Cannot open clipboard");
    {
        std::unique_lock lock(mutex);
        done = true;
        changed.notify_all();
    }
    holder.join();
    EXPECT_EQ(script.run("vornelt.set_clipboard('free again') return vornelt.get_clipboard()"), "free again");
}

// A vehicle tag's root structure and three seats in a copy of tag data that the game would address
// from 0x40440000.
struct VehicleTagData {
    static constexpr std::uint32_t address = 0x40440000;
    static constexpr std::uint32_t root = address + 0x100;
    static constexpr std::uint32_t seats = address + 0x800;
    std::byte bytes[0x800 + 3 * 284] = {};

    explicit VehicleTagData(std::uint32_t count, std::uint32_t seats_address = seats) {
        std::memcpy(at(root + 0x2E4), &count, 4);
        std::memcpy(at(root + 0x2E8), &seats_address, 4);
        std::memcpy(at(seats + 4), "driver", 7);
        std::memset(at(seats + 284 + 4), 'g', 32); // a label of all 32 characters, without a zero
        std::memcpy(at(seats + 2 * 284 + 4), "passenger", 10);
    }
    std::byte *at(std::uint32_t game_address) { return bytes + (game_address - address); }
    Vornelt::Engine::TagDataView view() const { return {bytes, address, sizeof(bytes)}; }
};

/// A tag array's entry of a tag of `tag_class` whose root structure lies at `root`.
Vornelt::Engine::Tag tag_entry(std::uint32_t root,
                               Vornelt::Engine::TagClassInt tag_class = Vornelt::Engine::TAG_CLASS_VEHICLE) {
    Vornelt::Engine::Tag tag{};
    tag.primary_class = tag_class;
    tag.data = reinterpret_cast<std::byte *>(static_cast<std::uintptr_t>(root));
    return tag;
}

TEST(VehicleSeats, ASeatIsFoundByItsIndexInsideTheTagData) {
    using Vornelt::Engine::SeatLookup;
    constexpr auto seats = VehicleTagData::seats;
    const struct {
        std::uint32_t count;
        std::int64_t index;
        std::uint32_t seats_address;
        SeatLookup result;
        const char *label;
    } cases[] = {
        {3, 0, seats, SeatLookup::found, "driver"},
        {3, 1, seats, SeatLookup::found, "gggggggggggggggggggggggggggggggg"},
        {3, 2, seats, SeatLookup::found, "passenger"},
        {3, 3, seats, SeatLookup::bad_index, nullptr},
        {3, -1, seats, SeatLookup::bad_index, nullptr},
        {3, 0x100000000, seats, SeatLookup::bad_index, nullptr},
        {0, 0, seats, SeatLookup::bad_index, nullptr},
        // Seats past the end of the tag data, before its start, or far away.
        {4, 3, seats, SeatLookup::bad_tag_data, nullptr},
        {3, 2, seats + 284, SeatLookup::bad_tag_data, nullptr},
        {3, 0, VehicleTagData::address - 0x100, SeatLookup::bad_tag_data, nullptr},
        {3, 1, 0xFFFFFFF0, SeatLookup::bad_tag_data, nullptr},
        {0xFFFFFFFF, 0xFFFFFFFE, seats, SeatLookup::bad_tag_data, nullptr},
    };
    for(const auto &c : cases) {
        const VehicleTagData data(c.count, c.seats_address);
        Vornelt::Engine::SeatLabel label = "untouched";
        EXPECT_EQ(Vornelt::Engine::find_vehicle_seat_label(tag_entry(data.root), c.index, data.view(), label), c.result)
            << "count " << c.count << ", index " << c.index;
        EXPECT_STREQ(label, c.label != nullptr ? c.label : "untouched") << "index " << c.index;
    }
    // A root structure that does not lie whole inside the tag data is not read, nor a tag of another class.
    const VehicleTagData data(3);
    Vornelt::Engine::SeatLabel label = "untouched";
    for(const Vornelt::Engine::Tag &tag :
        {tag_entry(VehicleTagData::address + sizeof(data.bytes) - 0x2EC), tag_entry(0), tag_entry(0xFFFFFFFF),
         tag_entry(data.root, Vornelt::Engine::TAG_CLASS_BIPED)}) {
        EXPECT_EQ(Vornelt::Engine::find_vehicle_seat_label(tag, 0, data.view(), label), SeatLookup::bad_tag_data);
    }
    EXPECT_STREQ(label, "untouched");
}

} // namespace
