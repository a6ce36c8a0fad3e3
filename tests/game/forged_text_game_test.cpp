// Text from outside the framework in its log, each with a fake log line in it: tag paths and sound
// permutation names of map files (tests/maps/forged_text.json), map names that the game is given, and map
// files and plugins whose names hold control characters (those with line breaks made by
// forged_file_names.py before the game starts, as only the build machine can). Every line that the
// framework logs with such a text stays one line of its log: the text's control characters are escapes.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include <vornelt/command.hpp>
#include <vornelt/engine/tag.hpp>
#include <vornelt/events.hpp>
#include <vornelt/features/tag_data_importing.hpp>
#include <vornelt/log_safe_text.hpp>
#include <vornelt/module.hpp>

#include "game/objects.hpp"
#include "game/sounds.hpp"
#include "game/tags.hpp"
#include "game_test_support.hpp"
#include "lua_plugin_in_game.hpp"

namespace {

using namespace Vornelt;
using namespace VorneltTest;
using Engine::ResourceHandle;
namespace fs = std::filesystem;

// What each forged text holds after its line break: a line as the framework's log writes its own.
constexpr const char *fake_line = "2026-12-28 00:00:00 ERROR [Vornelt] FORGED-BY-";

/// A line break and a fake line of the log, and the same as the log shows it.
std::string forged(const char *by) {
    // The leading std::string makes each + build a string; two plain pointers could not be added.
    // With "SOUND-PATH" the result is a CR, an LF, and then a text that reads as an error line of
    // its own if the break reaches the log unescaped.
    return std::string("\r\n") + fake_line + by;
}
std::string shown(const char *by) {
    // The doubled backslashes give the four characters \r\n as text, so a CR and an LF are
    // expected as these letter escapes. Control characters without such a letter are expected as
    // \x and two uppercase hex digits, for example \x1B or \x7F.
    return std::string("\\r\\n") + fake_line + by;
}

// The names of the map files, with the control character that Windows allows in a file name (DEL).
const std::string loaded_map = std::string("forged\x7F") + "paths";
// The literal is split after \x7F because a hex escape takes every hex digit that follows: in
// "\x7Farmory" the "a" would become part of the number. The names written with "empty.lua" and
// "error.lua" below are split for the same reason.
const std::string secondary_map = std::string("forged\x7F") + "armory";
const std::string globals_map = std::string("forged\x7F") + "globals";
// Here the backslash is an ordinary character of the text, so no hex escape is read and the name
// can stay in one literal.
const std::string shown_loaded_map = "forged\\x7Fpaths";
const std::string shown_secondary_map = "forged\\x7Farmory";
const std::string shown_globals_map = "forged\\x7Fglobals";

// Paths of the map forged_paths.
const std::string weapon_path = "weapons\\rifle\\rifle" + forged("MAP-TAG-PATH");
const std::string sound_path = "sound\\dialog\\line" + forged("SOUND-PATH");
// An ESC sequence comes before the line break, so this path tests a hex escape and the letter
// escapes in one text: its log form begins ui\shell\strings\x1B[2J\r\n.
const std::string no_data_path = "ui\\shell\\strings\x1B[2J" + forged("TAG-WITHOUT-DATA");
const std::string indexed_path = "ui\\shell\\indexed\x0B" + forged("INDEXED-TAG");
const std::string damage_path = "weapons\\rifle\\bullet" + forged("DAMAGE-TAG");
// Paths of the maps forged_armory and forged_globals.
const std::string gun_path = "weapons\\gun\\gun" + forged("IMPORTED-TAG");
const std::string far_bitmap_path = "bitmaps\\far\\far" + forged("FAR-BITMAP");
const std::string globals_user_path = "weapons\\gun\\globals_user" + forged("GLOBALS-USER");

/// What a plugin's map load listener asks for at the next map load's "before".
std::function<void()> requests;

/// Loads a map as the game does; `make` makes the requests of a plugin's map load listener.
bool load_map(const std::string &name, std::function<void()> make = {}) {
    // The requests are in place only while the game starts this map. They are called from inside
    // that start by the listener that SetUpTestSuite registers, so they may safely refer to locals
    // of the caller.
    requests = std::move(make);
    const bool loaded = Standin::game_start_map(name.c_str());
    // Without this reset a later map start that does not go through load_map, such as the one with
    // the forged map name, would run the old requests again, with references to locals that may be
    // gone.
    requests = {};
    return loaded;
}

std::vector<std::string> all_log_lines() {
    return log_file_lines(game_directory / "vornelt" / "vornelt.log");
}

/// The framework's log lines (without their time stamps) written since the last call.
std::vector<std::string> new_log_lines() {
    // The count lasts from call to call and is shared by the whole process, so the first call
    // returns the log from its beginning. With 120 lines seen and 135 in the file now, the next
    // call returns the last 15.
    static std::size_t seen = 0;
    const std::vector<std::string> lines = all_log_lines();
    // The smaller of the two counts keeps the start within the vector if the log has become
    // shorter since the last call; the result is then empty.
    std::vector<std::string> gained(lines.begin() + static_cast<std::ptrdiff_t>(std::min(seen, lines.size())),
                                    lines.end());
    seen = lines.size();
    return gained;
}

bool is_control(char c) {
    // Where char is signed, the bytes from 0x80 up are negative and would count as less than 0x20.
    // The cast keeps the bytes of UTF-8 text from being taken for control characters.
    return static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
}

/// Each of `lines` is one line of the log as the framework wrote it: no control character in it, and
/// none is a fake line; each of `expected` begins one of them.
void expect_one_line_each(const std::vector<std::string> &lines, const std::vector<std::string> &expected) {
    // Collects the lines for the failure message, so that a missing line is reported together with
    // what was logged instead.
    std::string log;
    for(const std::string &line : lines) {
        log += line + "\n";
        // A raw line break cannot show up here, since it has already split the text into two
        // lines; the check for fake lines below finds that case. This one finds the characters
        // that stay within a line, such as ESC, DEL or a lone vertical tab.
        EXPECT_TRUE(std::none_of(line.begin(), line.end(), is_control))
            << "a control character in: " << TextEncoding::log_safe_text(line);
        // The lines come without their time stamps, so a fake line that got through would begin
        // with its level or, for the permutation names, where FORGED follows the date and time at
        // once, with FORGED itself.
        EXPECT_FALSE(line.starts_with("ERROR [Vornelt] FORGED-BY-") || line.starts_with("FORGED"))
            << "a fake line of its own: " << line;
    }
    for(const std::string &line : expected) {
        // Expected texts are compared as beginnings, so they can stop before values that are not
        // fixed here, such as offsets. Order is not checked, and further lines in the log are no
        // failure.
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                                [&](const std::string &logged) { return logged.starts_with(line); }))
            << line << "\n"
            << log;
    }
}

void command(const std::string &line) {
    // ASSERT_EQ returns from this function alone and needs it to return void. A command that fails
    // marks the test as failed, but the calling case goes on with its next step.
    ASSERT_EQ(Command::execute_command_impl(get_vornelt_module(), line.c_str()), COMMAND_RESULT_SUCCESS) << line;
}

Engine::Tag &tag_of(const std::string &path, Engine::TagClassInt tag_class) {
    Engine::Tag *tag = Engine::get_tag(path, tag_class);
    // Throwing lets the callers use the result without a null check, also inside expressions that
    // build Lua code, where an ASSERT macro cannot stand. GoogleTest reports the exception as a
    // failure of the running test.
    if(tag == nullptr) {
        throw std::runtime_error("no tag " + path);
    }
    return *tag;
}

std::string handle_of(const std::string &path, Engine::TagClassInt tag_class) {
    // A handle in decimal can be pasted into Lua source as a number. The path itself could not be
    // pasted into a quoted Lua string, because its raw line break would end the literal.
    return std::to_string(tag_of(path, tag_class).handle.handle);
}

void write_file(const fs::path &path, const std::string &text) {
    // Binary mode keeps "\n" as one byte on Windows. The stream is a temporary that closes at the
    // end of the statement, so the file is complete when the function returns.
    std::ofstream(path, std::ios::binary) << text;
}

/// A Lua plugin whose functions the cases call; its state holds the forged texts as globals.
Plugins::LuaPlugin *lua_plugin = nullptr;

std::string lua(const std::string &code) {
    return run_lua(lua_plugin->state(), code);
}

void set_lua_text(const char *name, const std::string &text) {
    // The text goes in as a value with its length, not as source code, so its control characters
    // and backslashes need no escaping for Lua. Lua keeps its own copy, and lua_setglobal takes
    // the value off the stack again.
    lua_pushlstring(lua_plugin->state(), text.data(), text.size());
    lua_setglobal(lua_plugin->state(), name);
}

// The game is started once for the suite, and its tests share the process, the log, the plugin and
// the loaded map. What one test leaves behind is there for the next.
class ForgedText : public testing::Test {
protected:
    static void SetUpTestSuite() {
        start_framework_in_prepared_game(
            {"forged_paths", "forged_armory", "forged_globals"}, R"({"loading_screen": {"enable": false}})", [] {
                const fs::path maps = game_directory / "maps";
                // The maps are prepared under plain names and get the DEL character here. The
                // tests use the same constants, so a name changed there stays in step with its
                // file.
                fs::rename(maps / "forged_paths.map", maps / (loaded_map + ".map"));
                fs::rename(maps / "forged_armory.map", maps / (secondary_map + ".map"));
                fs::rename(maps / "forged_globals.map", maps / (globals_map + ".map"));
                const fs::path plugins = game_directory / "vornelt" / "plugins";
                fs::create_directories(plugins);
                write_file(plugins / (std::string("forged\x7F") + "empty.lua"), "");
                write_file(plugins / (std::string("forged\x7F") + "error.lua"), "error('boom')\n");
                // Two plugins of one name, whose files' names hold DEL.
                for(const char *file : {"same_a.lua", "same_b.lua"}) {
                    // Both files give the plugin name Same, so they collide. The expected error
                    // stops at "same_", so that it fits whichever of the two files is reported.
                    write_file(plugins / (std::string("forged\x7F") + file),
                               "function PluginMetadata() return {name = 'Same', author = 'Tests', version = '1.0.0', "
                               "targetApi = '1.0.0', reloadable = false} end\n");
                }
                // The file holds the escapes \r\n as Lua source; Lua turns them into a real line
                // break when PluginMetadata runs. This forged text thus comes from the metadata,
                // while the file's own name is plain. PluginInit returns true so that the success
                // line with the name is logged.
                write_file(plugins / "named.lua", "function PluginMetadata() return {name = 'named\\r\\n" +
                                                      std::string(fake_line) +
                                                      "PLUGIN-NAME', author = 'Tests', version = '1.0.0', "
                                                      "targetApi = '1.0.0', reloadable = false} end\n"
                                                      "function PluginInit() return true end\n");
            });
        // The listener is static because it must outlive this function and serve every later map
        // load. The test for an empty `requests` is needed too: calling an empty std::function
        // throws, and plain loads have no requests.
        static ScopedListener<Event::MapLoadEvent> plugin([](Event::MapLoadEvent &event) {
            if(event.time == Event::EVENT_TIME_BEFORE && requests) {
                requests();
            }
        });
        game_main_loop_tick();
        // The pointer must be set before the first use of lua() or set_lua_text(), which read it
        // without a check.
        lua_plugin = &load_lua_plugin_in_game("Requests");
        ASSERT_TRUE(load_map(loaded_map));
    }
};

// Names of plugin files and a plugin's name from its metadata; the line breaks in the names of files that
// Wine lists but cannot open.
TEST_F(ForgedText, PluginFileNamesAreOneLineOfTheLog) {
    const std::string file = "plugin" + shown("FILE-NAME") + "\\x1B[2J";
    // The plugins were loaded during the suite's setup, so the whole log is searched. This does
    // not move the position of new_log_lines(), and the test gives the same result before or after
    // the other one.
    expect_one_line_each(all_log_lines(),
                         {
                             "ERROR [Vornelt] Failed to read Lua script " + file + ".lua: Could not load Lua plugin.",
                             "ERROR [Vornelt] Failed to load module " + file + ".dll",
                             "WARN [Vornelt] Could not find PluginMetadata function in plugin forged\\x7Fempty.lua.",
                             "INFO [Vornelt] Initializing plugin forged\\x7Fempty.lua...",
                             "WARN [Vornelt] Failed to initialize plugin forged\\x7Fempty: plugin is not compatible "
                             "with this version of Vornelt.",
                             // The chunk name of a plugin's script is its file's name, in every Lua error text.
                             "ERROR [Vornelt] Error while loading plugin forged\\x7Ferror.lua: forged\\x7Ferror.lua:1: "
                             "boom",
                             "DEBUG [Vornelt] Plugin named" + shown("PLUGIN-NAME") + " initialized successfully.",
                             "ERROR [Vornelt] Plugin forged\\x7Fsame_",
                         });
}

TEST_F(ForgedText, TextFromMapsIsOneLineOfTheLog) {
    // These two texts are locals that the case with the forged map name captures by reference;
    // they live until the loop over the cases has ended.
    const std::string missing_tag = "weapons\\gun\\missing" + forged("MISSING-TAG");
    const std::string map_name = "map" + forged("MAP-NAME");
    struct Case {
        const char *what;
        std::function<void()> action;
        std::vector<std::string> logged; // the beginning of each line
    };
    // The cases run in this order in one game, and each starts with the map that the one before it
    // left. The first ones use the tags of the map loaded in the setup; a case that needs another
    // state loads a map itself.
    const Case cases[] = {
        {"a reference rewrite that a Lua plugin asks for",
         [] {
             // The rewrite has to look through the blocks of the map's tags for references to the
             // bitmap. The weapon's block lies outside the tag data, so the warning must name the
             // weapon by its forged path, though neither handle given here is the weapon's.
             lua("Vornelt.features.replaceTagReferences(" +
                 handle_of("ui\\hud\\bitmaps\\icons", Engine::TAG_CLASS_BITMAP) + ", " +
                 handle_of(sound_path, Engine::TAG_CLASS_SOUND) + ")");
         },
         {"WARN [Vornelt] Cannot replace references in the tag weapons\\rifle\\rifle" + shown("MAP-TAG-PATH") +
          ": its block at 0x00001000 of 16 bytes lies outside the tag data"}},
        {"copies that a Lua plugin's listener asks for, whose errors it does not catch",
         [] {
             // Each tick takes one source off the list before cloning it, so the error of one
             // clone does not keep the next tick from going on. `listener` is declared before it
             // is assigned so that the function can see it as a local and remove itself once the
             // list is empty.
             lua("local sources = {" + handle_of(weapon_path, Engine::TAG_CLASS_WEAPON) + ", " +
                 handle_of(no_data_path, Engine::TAG_CLASS_UNICODE_STRING_LIST) + ", " +
                 handle_of(indexed_path, Engine::TAG_CLASS_BITMAP) +
                 "} local listener listener = Vornelt.event.tick.subscribe(function() "
                 "local source = table.remove(sources, 1) "
                 "if source == nil then return Vornelt.event.tick.removeListener(listener) end "
                 "Vornelt.features.cloneTag(source, 'copy') end, 'default')");
             // Three ticks for three sources: the weapon with the bad block, the tag without data
             // and the indexed tag. Each gives one error line, in this order.
             for(int tick = 0; tick < 3; tick++) {
                 game_main_loop_tick();
             }
         },
         {"ERROR [Vornelt] Error in event listener in events.tick: Invalid tag data: tag weapons\\rifle\\rifle" +
              shown("MAP-TAG-PATH") + ": its block at 0x00001000 of 16 bytes lies outside the tag data.",
          "ERROR [Vornelt] Error in event listener in events.tick: Cannot clone the tag ui\\shell\\strings\\x1B[2J" +
              shown("TAG-WITHOUT-DATA") + ": it has no data.",
          "ERROR [Vornelt] Error in event listener in events.tick: Cannot clone the indexed tag "
          "ui\\shell\\indexed\\x0B" +
              shown("INDEXED-TAG") + ": its data lies in the game's resource files."}},
        {"sounds that the game plays",
         [] {
             command("vornelt_debug_sound_playback_event true");
             for(const char *sound : {"line", "not_loaded", "odd_samples"}) {
                 const std::string path = std::string("sound\\dialog\\") + sound;
                 for(std::uint32_t index = 0; Engine::Tag *tag = Engine::get_tag(index); index++) {
                     const auto tag_path = Engine::tag_path(*tag);
                     // The tags are found by the plain part of their path and the CR that follows
                     // it, so the forged rest need not be repeated here. The CR also ends the
                     // name: a path that merely goes on after "line" with other letters does not
                     // match.
                     if(tag->primary_class == Engine::TAG_CLASS_SOUND && tag_path &&
                        tag_path->starts_with(path + "\r")) {
                         Standin::game_play_sound(tag->handle.handle);
                     }
                 }
             }
             command("vornelt_debug_sound_playback_event false");
         },
         {"DEBUG [Vornelt] Sound playback event (before): sound name: sound\\dialog\\line" + shown("SOUND-PATH") +
              ", permutation name: l\\r\\n2026-12-28 00:00:00 FORGED",
          "WARN [Vornelt] Could not show the subtitle of sound l\\r\\n2026-12-28 00:00:00 FORGED: its subtitle data of "
          "10 bytes at 0x00000010 lies outside the tag data",
          "DEBUG [Vornelt] Null samples pointer for sound n\\x1B[2K\\r\\n2026-12-28 00:00 FORGED",
          "WARN [Vornelt] Could not show the subtitle of sound o\\x0B\\r\\n2026-12-28 00:00 FORGED: Could not get "
          "sound "
          "duration: "}},
        {"damage by a damage effect of the map",
         [] {
             command("vornelt_debug_object_damage_event true");
             const std::uint32_t object = Standin::game_create_object(
                 tag_of("characters\\cyborg\\cyborg", Engine::TAG_CLASS_BIPED).handle.handle, 0, 0, 0,
                 Standin::no_handle);
             // The expected line stops before the object's values. What the framework logs after
             // that, including any name of the damage effect, is held to the checks for control
             // characters and fake lines.
             Standin::game_damage_object(object, tag_of(damage_path, Engine::TAG_CLASS_DAMAGE_EFFECT).handle.handle, 1,
                                         Standin::no_handle);
             command("vornelt_debug_object_damage_event false");
         },
         {"DEBUG [Vornelt] Object damage event (before): object: "}},
        {"the import of every tag of a secondary map",
         [] {
             // The import is requested while the same map loads again. The assertion returns from
             // this lambda alone, so after a failed load the bitmap below is not read, but the log
             // lines are still compared.
             ASSERT_TRUE(load_map(loaded_map, [] {
                 Features::import_tags_from_map(game_directory / "maps" / (secondary_map + ".map"));
             }));
             // The bitmap belongs to the secondary map, so the game can be asked for its data by
             // this path only after the load above has imported it.
             ASSERT_TRUE(Standin::game_read_tag_data(far_bitmap_path.c_str()));
         },
         {"INFO [Vornelt] Preparing to load map maps\\" + shown_loaded_map + ".map",
          "DEBUG [Vornelt] Creating map cache for " + shown_secondary_map,
          "WARN [Vornelt] Tag weapons\\gun\\gun" + shown("IMPORTED-TAG") + " of map " + shown_secondary_map +
              " refers to tag 305397763, which the map does not hold: the reference now names no tag",
          "WARN [Vornelt] Tag weapons\\far\\far" + shown("FAR-MODEL") + " of map " + shown_secondary_map +
              ": part 1 of its geometry 0 has its vertices at offset 9",
          "WARN [Vornelt] Tag bitmaps\\far\\far" + shown("FAR-BITMAP") + " of map " + shown_secondary_map +
              ": its data at offset ",
          "WARN [Vornelt] Tag effects\\gun\\boom" + shown("NO-COPY-LAYOUT") +
              " of class spheroid cannot be copied: it is not imported from map " + shown_secondary_map,
          "WARN [Vornelt] Map " + shown_secondary_map + " gave 0 of the 8 bytes at offset "}},
        {"requests of tags that a secondary map does not have or cannot give",
         [] {
             // The two requests get a load each, because the first ends with "nothing was
             // imported" and could take the other down with it. Both loads must still succeed: a
             // refused import does not stop the map.
             ASSERT_TRUE(load_map(loaded_map, [] {
                 Features::import_tag_from_map(globals_map, globals_user_path, Engine::TAG_CLASS_WEAPON);
             }));
             ASSERT_TRUE(load_map(loaded_map, [&] {
                 Features::import_tag_from_map(secondary_map, "weapons\\gun\\missing" + forged("MISSING-TAG"),
                                               Engine::TAG_CLASS_WEAPON);
             }));
         },
         {"ERROR [Vornelt] Failed to import tag data into map " + shown_loaded_map + ": map " + shown_globals_map +
              ": Unsupported tag class matg; nothing was imported",
          "WARN [Vornelt] Tag weapons\\gun\\missing" + shown("MISSING-TAG") + " of class weapon not found in map " +
              shown_secondary_map}},
        {"requests of the map being loaded and of a map whose tag data is refused",
         [] {
             // Here the secondary map is itself the one being loaded, so importing from it is
             // skipped. The second request asks for the weapon, but the error is about a sound of
             // that map, so two forged paths must be escaped in one line.
             ASSERT_TRUE(load_map(secondary_map, [] {
                 Features::import_tags_from_map(game_directory / "maps" / (secondary_map + ".map"));
                 Features::import_tag_from_map(loaded_map, weapon_path, Engine::TAG_CLASS_WEAPON);
             }));
         },
         {"DEBUG [Vornelt] Skipping map " + shown_secondary_map + ": it is the map being loaded",
          "ERROR [Vornelt] Failed to import tag weapons\\rifle\\rifle" + shown("MAP-TAG-PATH") + " from map " +
              shown_loaded_map + ": Invalid tag data: tag sound\\dialog\\line" + shown("SOUND-PATH") +
              ": its data blob at 0x00000010 of 10 bytes lies outside the tag data"}},
        {"a map name that the game is given, and tags asked for from a map of that name",
         [&] {
             command("vornelt_debug_map_load_event true");
             command("vornelt_debug_map_file_load_event true");
             // No map file has this name, so the start fails, but only after both debug events and
             // the map's path have been logged. The game is called directly since no requests
             // belong to this start.
             EXPECT_FALSE(Standin::game_start_map(map_name.c_str()));
             command("vornelt_debug_map_load_event false");
             command("vornelt_debug_map_file_load_event false");
             ASSERT_TRUE(load_map(loaded_map, [&] {
                 Features::import_tag_from_map(map_name, missing_tag, Engine::TAG_CLASS_WEAPON);
                 // This import throws for a missing file, while the one above only logs its error.
                 // The exception is caught inside the listener, so the load of the real map goes
                 // on and can return true.
                 EXPECT_THROW(Features::import_tags_from_map(fs::path("maps") / (map_name + ".map")),
                              std::runtime_error);
             }));
         },
         {"DEBUG [Vornelt] Map load event (before): map name: map" + shown("MAP-NAME"),
          "DEBUG [Vornelt] Map file load event (before): map name: map" + shown("MAP-NAME") + ", map path: maps\\map" +
              shown("MAP-NAME") + ".map",
          "INFO [Vornelt] Preparing to load map maps\\map" + shown("MAP-NAME") + ".map",
          "DEBUG [Vornelt] Creating map cache for map" + shown("MAP-NAME"),
          "ERROR [Vornelt] Failed to import tag weapons\\gun\\missing" + shown("MISSING-TAG") + " from map map" +
              shown("MAP-NAME") + ": Map not found",
          "DEBUG [Vornelt] Failed to import tags from map maps\\map" + shown("MAP-NAME") +
              ".map: Map file does not exist"}},
        {"a log file that a Lua plugin names outside its data directory",
         [] {
             set_lua_text("outside", "..\\" + forged("LOG-FILE"));
             // The protected call returns false and the message, which run_lua joins with a bar.
             // The message to the plugin does not hold the path; the framework's warning does, and
             // there it must be escaped.
             EXPECT_EQ(lua("local log = Vornelt.logger.createLogger('Forged') "
                           "return pcall(function() log:setFile(outside) end)"),
                       "false|Invalid file path.");
         },
         {"WARN [Vornelt] Could not set logger file to ..\\" + shown("LOG-FILE") +
          " for plugin Requests.lua because it is not in the plugin directory."}},
        {"a Lua plugin's requests whose map is gone when the map loads",
         [] {
             set_lua_text("secondary_map", secondary_map);
             set_lua_text("gun_path", gun_path);
             const fs::path file = game_directory / "maps" / (secondary_map + ".map");
             const fs::path aside = game_directory / "maps" / "aside.bin";
             for(const char *request : {"Vornelt.features.importTagsFromMap(secondary_map)",
                                        "Vornelt.features.importTagFromMap(secondary_map, gun_path, 'weapon')"}) {
                 // The request is made while the file is still in place and is accepted without a
                 // result or an error. The file is moved away only afterwards, so that the failure
                 // comes at the map load.
                 EXPECT_EQ(lua(request), "");
                 fs::rename(file, aside);
                 EXPECT_TRUE(load_map(loaded_map));
                 // The file goes back before the second round, whose request needs it again. The
                 // plugin's requests are then cleared, so that the next load deals with its own
                 // request alone.
                 fs::rename(aside, file);
                 lua("Vornelt.features.clearTagImports()");
             }
         },
         {"WARN [Vornelt] Could not import tags from map: " + shown_secondary_map,
          "WARN [Vornelt] Could not import tag weapons\\gun\\gun" + shown("IMPORTED-TAG") +
              " from map: " + shown_secondary_map}},
    };
    // Drops the lines of the setup and of any earlier test, so that the first case is compared
    // with its own lines only.
    new_log_lines();
    for(const Case &c : cases) {
        SCOPED_TRACE(c.what);
        c.action();
        expect_one_line_each(new_log_lines(), c.logged);
    }
}

} // namespace
