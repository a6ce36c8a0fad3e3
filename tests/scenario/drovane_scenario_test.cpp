// The stand-in client with the sibling mod Drovane installed: Drovane's own copy of Lua runs the
// companion script vornelt.lua and an ordinary script, both of which load vornelt.dll as mods.vornelt;
// a Lua plugin finds Drovane's functions in Vornelt.drovane.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "standin_runner.hpp"

using namespace VorneltTest;
namespace fs = std::filesystem;

namespace {

constexpr const char *companion_script = R"(
console_out("companion: " .. tostring(require "mods.vornelt"))
)";

// Loads the module, asks for a tag outside and inside the map load callback, seats a unit, uses the
// clipboard and a timer of Drovane's.
constexpr const char *ordinary_script = R"(
local vornelt = require "mods.vornelt"
console_out("ordinary: module " .. type(vornelt) .. " " .. vornelt.version)

function on_map_file_load(map)
  local ok, problem = pcall(vornelt.import_tag_data, "armory", "weapons\\gun\\gun", "weapon")
  console_out("ordinary: import inside " .. map .. ": " .. tostring(ok) .. " " .. tostring(problem))
  pcall(vornelt.import_tag_data, "other_map", "weapons\\gun", "weapon")
end
vornelt.set_callback("map file load", "on_map_file_load")

local _, outside = pcall(vornelt.import_tag_data, "other_map", "weapons\\gun", "weapon")
console_out("ordinary: import outside: " .. outside)
local _, seat = pcall(vornelt.unit_enter_vehicle, 0xE0010001, 0xE0020002, 0)
console_out("ordinary: seat: " .. seat)

local text = "Gr\u{fc}\u{df}e, \u{3a9}\u{3bc}\u{3ad}\u{3b3}\u{3b1}"
vornelt.set_clipboard(text)
console_out("ordinary: clipboard: " .. vornelt.get_clipboard() .. " " .. tostring(vornelt.get_clipboard() == text))

local fired = 0
function on_timer()
  fired = fired + 1
  console_out("ordinary: timer " .. fired .. " at tick " .. ticks())
  return fired < 2
end
set_timer(100, "on_timer")
)";

// Reports what it finds of Drovane at load, and the map at its command "sibling_probe_map".
constexpr const char *probe_plugin = R"(
function PluginMetadata()
  return {name = 'Sibling Probe', author = 'Tests', version = '1.0.0', targetApi = '1.0.0', reloadable = false}
end
local log
function PluginInit()
  log = Vornelt.logger.createLogger('Probe')
  log:setFile('probe.log')
  log:info('init: drovane {}', type(Vornelt.drovane))
  Vornelt.command.registerCommand('map', 'probe', 'Logs the map that Drovane knows.', nil, false, 0, 0, true, false,
    function() log:info('map: {}', Vornelt.drovane.map) return true end)
  return true
end
function PluginLoad()
  local d = Vornelt.drovane
  local keys = {}
  for key in pairs(d) do keys[#keys + 1] = key end
  table.sort(keys)
  log:info('keys: {}', table.concat(keys, ' '))
  log:info('values: [{}] {} {} {} {}', d.map, d.map_is_protected, d.local_player_index, d.server_type, d.gametype)
  d.console_out('probe: hello from a plugin', 0, 1, 0)
  log:info('image: {:#x}', d.read_word(0x400000))
  d.write_dword(0x40440010, 0x1234)
  log:info('written: {:#x} {}', d.read_dword(0x40440010), d.read_byte(0x40440011))
  log:info('bad address: {}', select(2, pcall(d.read_dword, 16)))
  log:info('ticks: {}', d.ticks())
  log:info('json: {}', require('json').encode({d.server_type}))
end
)";

std::vector<std::string> console_texts(const StandinRun &run, const std::string &prefix) {
    std::vector<std::string> texts;
    for(const auto &line : run.transcript_lines_with(": " + prefix)) {
        texts.push_back(line.substr(line.find(": " + prefix) + 2));
    }
    return texts;
}

void write(const fs::path &path, const std::string &text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

TEST(DrovaneInTheGame, ItsScriptsLoadTheModuleAndAPluginReachesDrovane) {
    const auto game = fresh_test_directory();
    const auto plugins = game / "vornelt" / "plugins";
    write(game / "drovane" / "scripts" / "vornelt.lua", companion_script);
    write(game / "drovane" / "scripts" / "ordinary.lua", ordinary_script);
    write(plugins / "sibling_probe.lua", probe_plugin);

    // The framework's map load event comes from the loading screen's worker, around the game's loading.
    const auto run = run_standin({.script = "tick 1\n"
                                            "map beavercreek\n"
                                            "read_tag_data weapons\\gun\\bitmaps\\gun\n"
                                            "console sibling_probe_map\n"
                                            "tick 8\n"
                                            "quit\n",
                                  .arguments = {L"--drovane"},
                                  .maps = {"beavercreek", "armory"},
                                  .game_directory = game,
                                  .keep_game_directory = true});
    ASSERT_EQ(run.exit_code, 0) << run.transcript;
    EXPECT_TRUE(run.transcript_has("drovane.dll loaded")) << run.transcript;

    // The scripts, in the order of their file names: the ordinary one, then the companion.
    const std::string clipboard_text = "Gr\xC3\xBC\xC3\x9F"
                                       "e, \xCE\xA9\xCE\xBC\xCE\xAD\xCE\xB3\xCE\xB1";
    EXPECT_EQ(console_texts(run, "ordinary: "),
              (std::vector<std::string>{
                  "ordinary: module table 1.1.0-rc.1",
                  "ordinary: import outside: vornelt import_tag_data function is not allowed in this context",
                  // The stand-in has no object table yet: no handle names a unit.
                  "ordinary: seat: invalid unit handle in vornelt unit_enter_vehicle",
                  "ordinary: clipboard: " + clipboard_text + " true",
                  "ordinary: import inside beavercreek: true nil",
                  "ordinary: timer 1 at tick 3",
                  "ordinary: timer 2 at tick 6",
              }))
        << run.transcript;
    EXPECT_EQ(console_texts(run, "companion: "), std::vector<std::string>{"companion: true"}) << run.transcript;
    // The imports were asked for inside the callback: the game then loaded the map with the armory's gun,
    // whose bitmap it reads from the armory's file; the maps folders hold no other_map.
    EXPECT_TRUE(run.transcript_has("tag data read weapons\\gun\\bitmaps\\gun bitmap 0: 16 bytes at "))
        << run.transcript;
    EXPECT_TRUE(run.transcript_has(": A0A1A2A3A4A5A6A7A8A9AAABACADAEAF")) << run.transcript;
    EXPECT_NE(run.log().find("Failed to import tag weapons\\gun from map other_map: Map not found"), std::string::npos)
        << run.log();
    EXPECT_NE(run.log().find("Populating drovane table on Lua plugin Sibling Probe..."), std::string::npos)
        << run.log();

    // The plugin was initialised before Drovane started and has the table from the companion's load on:
    // exactly Drovane's native functions (its closure tick_rate and its Lua function hud_message are
    // left out) and its values; at the map load the table was made again.
    const auto probe = log_file_lines(plugins / "lua_Sibling Probe" / "probe.log");
    EXPECT_EQ(probe, (std::vector<std::string>{
                         "INFO [Probe] init: drovane nil",
                         "INFO [Probe] keys: console_out execute_script gametype local_player_index map "
                         "map_is_protected read_bit read_byte read_char read_dword read_float read_int read_short "
                         "read_string read_word server_type set_callback set_timer stop_timer ticks write_bit "
                         "write_byte write_char write_dword write_float write_int write_short write_string write_word",
                         "INFO [Probe] values: [] false 0 none none",
                         "INFO [Probe] image: 0x5a4d",
                         "INFO [Probe] written: 0x1234 18",
                         "INFO [Probe] bad address: invalid address 0x00000010",
                         "INFO [Probe] ticks: 0",
                         "INFO [Probe] json: [\"none\"]",
                         "INFO [Probe] map: beavercreek",
                     }))
        << run.log();
    EXPECT_TRUE(run.transcript_has("console a=1.00 r=0.00 g=1.00 b=0.00: probe: hello from a plugin"))
        << run.transcript;
}

} // namespace
