/*
 * Turns scenario text into numbered command lines and runs them in order against the game. A line
 * is split into a command and its argument, the command is looked up in a table of handlers, and a
 * handler that returns false ends the run with code 2. Results that belong to the test, such as a
 * tag that is not loaded, go to the transcript instead and the script continues. Handlers share
 * two pieces of state: the map of named objects, which `create` fills and later commands read, and
 * the quit flag, which stops both repeated steps and the run itself.
 */
#include "scenario.hpp"

#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string_view>

#include "drovane_mod.hpp"
#include "game/connection.hpp"
#include "game/game.hpp"
#include "game/game_clock.hpp"
#include "game/hold_message.hpp"
#include "game/input.hpp"
#include "game/maps.hpp"
#include "game/model_regions.hpp"
#include "game/network.hpp"
#include "game/network_receive.hpp"
#include "game/objects.hpp"
#include "game/renderer.hpp"
#include "game/sounds.hpp"
#include "game/tags.hpp"
#include "game/watchdog.hpp"
#include "game/widgets.hpp"
#include "transcript.hpp"

namespace Standin {

namespace {

// Set by request_quit and not cleared in this code. It is polled before a repeated step and after
// a command, so work already under way finishes first.
bool quit_requested = false;

// Returns a view into the caller's text, which must outlive the result. A carriage return is
// dropped at the end too, so that lines of a file with CRLF endings parse like those with plain
// newlines.
std::string_view trim(std::string_view text) {
    while(!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while(!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) {
        text.remove_suffix(1);
    }
    return text;
}

/// A count argument such as the N of `tick N`; empty means one.
bool parse_count(const std::string &argument, unsigned long &count) {
    // Callers that need an explicit number must reject the empty argument themselves, as
    // `camera_type` does.
    if(argument.empty()) {
        count = 1;
        return true;
    }
    char *end = nullptr;
    // strtoul reports overflow through errno alone and leaves it untouched on success, so an old
    // value has to be cleared first.
    errno = 0;
    count = std::strtoul(argument.c_str(), &end, 10);
    // The whole argument must have been consumed: `3x` stops at the x and is rejected.
    return errno == 0 && end != nullptr && *end == '\0';
}

/// A whole number from 0 to `largest`.
bool parse_number(std::string_view text, unsigned long largest, unsigned long &number) {
    // strtoul needs a terminated string, which a view into the middle of a line does not provide,
    // hence the copy.
    std::string digits(text);
    // Checked before the conversion because strtoul itself accepts leading blanks and a sign, and
    // would turn "-1" into a huge value instead of failing.
    if(digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos) {
        return false;
    }
    char *end = nullptr;
    errno = 0;
    number = std::strtoul(digits.c_str(), &end, 10);
    // The number has already been written when this is false, so callers must not use it after a
    // failure.
    return errno == 0 && *end == '\0' && number <= largest;
}

/// The words of an argument, split at blanks.
std::vector<std::string_view> words_of(std::string_view text) {
    // The words are views into the text passed in, not copies. `receive_chat_type` relies on this
    // to find where a word ends in the line.
    std::vector<std::string_view> words;
    // Trimming on each round swallows a whole run of blanks, so "0   3" gives two words and no
    // empty one between them.
    while(!(text = trim(text)).empty()) {
        auto end = text.find_first_of(" \t");
        words.push_back(text.substr(0, end));
        // After the last word `end` is npos, and substr(npos) would throw, so the text is emptied
        // explicitly to end the loop.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end);
    }
    return words;
}

using Command = std::function<bool(const ScenarioLine &)>;

/// The DEVICE BUTTON at the start of `press DEVICE BUTTON` and `bind DEVICE BUTTON ACTION`.
bool parse_input(const std::vector<std::string_view> &words, InputDevice &device, std::uint32_t &button) {
    // Reads two words without checking that they exist, so callers test the number of words first.
    // The device and button are written once both have proved valid.
    const auto named = input_device_named(words[0]);
    unsigned long number = 0;
    if(!named || !parse_number(words[1], 0xFFFF, number)) {
        return false;
    }
    device = *named;
    button = static_cast<std::uint32_t>(number);
    return true;
}

// The objects that the scenario created, by the names it gave them.
std::map<std::string, std::uint32_t, std::less<>> named_objects;

/// The handle of a named object, or of a handle written in hexadecimal (0x...).
std::optional<std::uint32_t> object_named(const std::string &name) {
    // Names are tried before handles, so an object created under a name such as "0x10" hides the
    // handle of that value.
    if(auto object = named_objects.find(name); object != named_objects.end()) {
        return object->second;
    }
    if(name.starts_with("0x")) {
        char *end = nullptr;
        unsigned long value = std::strtoul(name.c_str() + 2, &end, 16);
        // The size test rejects a bare "0x": with no digits to read, strtoul leaves `end` at the
        // terminator, which would otherwise pass as handle 0.
        if(end != nullptr && *end == '\0' && name.size() > 2) {
            return static_cast<std::uint32_t>(value);
        }
    }
    return std::nullopt;
}

/// Reads the numbers of a line such as `camera X Y Z`; false when one is missing or no number.
bool read_floats(std::istringstream &words, float *values, std::size_t count) {
    for(std::size_t i = 0; i < count; i++) {
        std::string word;
        char *end = nullptr;
        // Words are taken from the caller's stream, which is left just behind the last number, so
        // that rest_of can then read a path or check that nothing follows.
        if(!(words >> word)) {
            return false;
        }
        values[i] = std::strtof(word.c_str(), &end);
        // A word that is a number only in part, such as "1.5x", fails here. Values read before it
        // have already been stored.
        if(end == nullptr || *end != '\0') {
            return false;
        }
    }
    return true;
}

/// The rest of a line after the words read, without its leading blanks.
std::string rest_of(std::istringstream &words) {
    std::string rest;
    // Paths may contain blanks, so the remainder is taken whole and not as a word. On a stream
    // that is already used up, getline leaves the string empty.
    std::getline(words, rest);
    return std::string(trim(rest));
}

/// The code of a tag class written with its four characters, the first in the high byte.
std::uint32_t tag_class_code(std::string_view tag_class) {
    std::uint32_t code = 0;
    for(char character : tag_class) {
        // "jpt!" becomes 0x6A707421. The cast to unsigned char keeps a character of 0x80 or above
        // from being sign-extended over the bytes already collected. Beyond four characters the
        // first ones would be shifted out, which is why `create` checks the length.
        code = code << 8 | static_cast<unsigned char>(character);
    }
    return code;
}

/// `create NAME CLASS X Y Z PATH`: the game creates an object of the loaded map's tag of that class (its
/// four-character code) and path at the position; the scenario knows it by NAME from then on.
bool create_named_object(const ScenarioLine &line) {
    std::istringstream words(line.argument);
    std::string name, tag_class;
    float position[3];
    if(!(words >> name >> tag_class) || tag_class.size() != 4 || !read_floats(words, position, 3)) {
        return false;
    }
    std::string path = rest_of(words);
    auto tag = game_find_tag(tag_class_code(tag_class), path);
    // A tag missing from the map is an outcome to record and not a mistake in the script, so the
    // handler still returns true.
    if(!tag) {
        transcript_printf("object %s not created: no tag %s \"%s\" is loaded", name.c_str(), tag_class.c_str(),
                          path.c_str());
        return true;
    }
    std::uint32_t handle = game_create_object(*tag, position[0], position[1], position[2], no_handle);
    // After a failed creation the name is not assigned, so it cannot stand for no_handle in later
    // commands. Reusing a name points it at the new object and leaves the earlier object in the
    // game.
    if(handle != no_handle) {
        named_objects[name] = handle;
    }
    return true;
}

/// Runs `step` (with its index) as often as the count argument says (`tick N`, `frame N`), until
/// the game quits; false for a bad count.
bool repeat(const ScenarioLine &line, void (*step)(unsigned long index)) {
    unsigned long count = 0;
    if(!parse_count(line.argument, count)) {
        return false;
    }
    // The flag is tested before a step, so a quit raised during step 2 of `tick 5` lets that step
    // finish and skips the remaining ones. A count of 0 runs nothing and is still a valid line.
    for(unsigned long i = 0; i < count && !quit_requested; i++) {
        step(i);
        // Called after each step and not once per line, because a single line with a large count
        // can run for a long time.
        note_progress();
    }
    return true;
}

/// The W H of `resolution W H`, each from 1 to 4096.
bool parse_size(const std::string &argument, unsigned &width, unsigned &height) {
    char *end = nullptr;
    errno = 0;
    const unsigned long parsed_width = std::strtoul(argument.c_str(), &end, 10);
    // Exactly a space must follow the width. In "640 480" the first conversion stops at that
    // space, and the second one skips it before reading 480.
    if(errno != 0 || end == argument.c_str() || *end != ' ') {
        return false;
    }
    const char *rest = end;
    const unsigned long parsed_height = std::strtoul(rest, &end, 10);
    // When no digits follow the width, strtoul leaves `end` at its starting point, which tells a
    // missing height from a height of 0.
    if(errno != 0 || end == rest || *end != '\0') {
        return false;
    }
    constexpr unsigned long largest = 4096;
    // The upper limit also catches a sign: strtoul turns "-1" into its largest value. The outputs
    // are written after this check, so a failure leaves them unchanged.
    if(parsed_width == 0 || parsed_height == 0 || parsed_width > largest || parsed_height > largest) {
        return false;
    }
    width = static_cast<unsigned>(parsed_width);
    height = static_cast<unsigned>(parsed_height);
    return true;
}

// Milliseconds between two game ticks (the game runs 30 ticks a second).
constexpr DWORD tick_sleep_ms = 33;

// The time that the main loop hands to each frame, in milliseconds.
constexpr std::uint32_t frame_time_ms = 16;

const std::map<std::string, Command, std::less<>> &commands() {
    // Built on the first call and shared by later ones. Handlers for commands that take no
    // argument usually act first and then return whether the argument was empty, so a stray word
    // ends the script after the action has taken place.
    static const std::map<std::string, Command, std::less<>> table = {
        {"tick",
         [](const ScenarioLine &line) {
             // The steps are lambdas without captures because repeat takes a plain function
             // pointer; anything they need must come from the index or from outside state.
             return repeat(line, [](unsigned long i) {
                 // The wait goes between ticks, not before the first: `tick 3` sleeps twice, 66 ms
                 // in total. With a manual clock there is no real waiting and time moves through
                 // advance_clock alone.
                 if(i != 0 && !manual_clock()) {
                     Sleep(tick_sleep_ms);
                 }
                 game_main_loop_tick();
                 // Runs after the game's own tick, so the mod's tick sees the state that this tick
                 // produced.
                 drovane_game_tick();
                 // The step is a whole number of milliseconds, so `tick 30` advances the clock by
                 // 990 ms and not by a full second.
                 advance_clock(std::chrono::milliseconds(tick_sleep_ms));
             });
         }},
        {"frame",
         [](const ScenarioLine &line) {
             return repeat(line, [](unsigned long) {
                 // Window messages are handled before the frame, so what they change is in place
                 // when the frame runs. Unlike a tick, a frame does not sleep here: `frame 60`
                 // just advances the clock by 960 ms.
                 pump_window_messages();
                 game_main_loop_frame(frame_time_ms);
                 advance_clock(std::chrono::milliseconds(frame_time_ms));
             });
         }},
        {"resolution",
         [](const ScenarioLine &line) {
             unsigned width = 0;
             unsigned height = 0;
             if(!parse_size(line.argument, width, height)) {
                 return false;
             }
             change_resolution(width, height);
             return true;
         }},
        {"screenshot",
         [](const ScenarioLine &line) {
             if(line.argument.empty()) {
                 return false;
             }
             // A path built from char8_t text is read as UTF-8, while on Windows one built from
             // plain char would be read in the active code page and could garble other letters.
             const std::u8string name(line.argument.begin(), line.argument.end());
             // The result is passed on, so a screenshot that reports failure ends the script as a
             // bad argument.
             return write_screenshot(std::filesystem::path(name));
         }},
        {"screenshot_after", // screenshot_after MS FILE: taken when the game handles its window's messages
         [](const ScenarioLine &line) {
             const std::string_view text = line.argument;
             const auto end = text.find(' ');
             unsigned long milliseconds = 0;
             // Without a space there can be no file name, and substr(end + 1) further down depends
             // on `end` being a real position.
             if(end == std::string_view::npos || !parse_number(text.substr(0, end), 60000, milliseconds)) {
                 return false;
             }
             // Everything after the delay belongs to the file name, inner blanks included.
             const std::string file(trim(text.substr(end + 1)));
             if(file.empty()) {
                 return false;
             }
             return schedule_screenshot(static_cast<unsigned>(milliseconds),
                                        std::filesystem::path(std::u8string(file.begin(), file.end())));
         }},
        {"loading_screen", // loading_screen STATE [ALPHA]
         [](const ScenarioLine &line) {
             auto words = words_of(line.argument);
             unsigned long state = 0;
             // Stays in force when the second word is left out, so `loading_screen 1` shows the
             // screen with alpha 0xFF.
             unsigned long alpha = 0xFF;
             if(words.empty() || words.size() > 2 || !parse_number(words[0], 0xFFFFFFFF, state) ||
                (words.size() == 2 && !parse_number(words[1], 0xFF, alpha))) {
                 return false;
             }
             game_show_loading_screen(static_cast<std::uint32_t>(state), static_cast<std::uint8_t>(alpha));
             return true;
         }},
        {"loading_screen_frames",
         [](const ScenarioLine &line) {
             transcript_printf("loading screen frames: %u", game_loading_screen_frame_count());
             return line.argument.empty();
         }},
        {"main_menu",
         [](const ScenarioLine &line) {
             open_main_menu();
             return line.argument.empty();
         }},
        {"open_widget", // open_widget PATH: the game opens the widget of a "DeLa" tag as its screen
         [](const ScenarioLine &line) {
             if(line.argument.empty()) {
                 return false;
             }
             game_open_widget(line.argument.c_str());
             return true;
         }},
        {"widgets",
         [](const ScenarioLine &line) {
             game_print_widgets();
             return line.argument.empty();
         }},
        {"pause_menu",
         [](const ScenarioLine &line) {
             game_open_pause_menu();
             return line.argument.empty();
         }},
        {"post_carnage_report",
         [](const ScenarioLine &line) {
             show_post_carnage_report();
             return line.argument.empty();
         }},
        {"bind", // bind DEVICE BUTTON ACTION|none
         [](const ScenarioLine &line) {
             const auto words = words_of(line.argument);
             InputDevice device{};
             std::uint32_t button = 0;
             // This starting value is what `none` passes on. Numbers are accepted up to one below
             // it, so a written number cannot unbind by accident.
             unsigned long action = unbound_action;
             // The order matters: the word count is checked before parse_input and words[2] index
             // into the list, and the game is called last, once the whole line is valid.
             return words.size() == 3 && parse_input(words, device, button) &&
                    (words[2] == "none" || parse_number(words[2], unbound_action - 1, action)) &&
                    game_bind_input(device, button, static_cast<std::uint16_t>(action));
         }},
        {"press", // press DEVICE BUTTON
         [](const ScenarioLine &line) {
             const auto words = words_of(line.argument);
             InputDevice device{};
             std::uint32_t button = 0;
             return words.size() == 2 && parse_input(words, device, button) && game_press_input(device, button);
         }},
        {"hold_message", // hold_message DEVICE BUTTON, or hold_message gamepad axis AXIS +|-
         [](const ScenarioLine &line) {
             const auto words = words_of(line.argument);
             InputDevice device{};
             std::uint32_t button = 0;
             unsigned long axis = 0;
             // The axis form is recognised by its four words. If one of them is wrong, control
             // falls through to the check for two words below, which rejects the line.
             if(words.size() == 4 && words[0] == "gamepad" && words[1] == "axis" &&
                parse_number(words[2], 0xFFFF, axis) && (words[3] == "+" || words[3] == "-")) {
                 show_hold_for_action_message_axis(static_cast<std::uint16_t>(axis), words[3] == "+");
                 return true;
             }
             if(words.size() != 2 || !parse_input(words, device, button)) {
                 return false;
             }
             show_hold_for_action_message(static_cast<std::uint16_t>(device), static_cast<std::uint16_t>(button));
             return true;
         }},
        {"console",
         [](const ScenarioLine &line) {
             transcript_printf("console input: %s", line.argument.c_str());
             game_console_type(line.argument.c_str());
             game_console_execute_input();
             return true;
         }},
        {"help",
         [](const ScenarioLine &line) {
             // The command word was split off by the parser, so it is put back in front of the
             // argument to form the line that is typed into the console.
             std::string typed = line.argument.empty() ? "help" : "help " + line.argument;
             transcript_printf("console input: %s", typed.c_str());
             game_console_type(typed.c_str());
             game_console_execute_input();
             return true;
         }},
        {"tab",
         [](const ScenarioLine &line) {
             transcript_printf("console tab: %s", line.argument.c_str());
             game_console_type(line.argument.c_str());
             // Completes what was typed without executing it, unlike `console` and `help`.
             game_console_complete_input();
             return true;
         }},
        {"host",
         [](const ScenarioLine &line) {
             network_host();
             return line.argument.empty();
         }},
        {"join",
         [](const ScenarioLine &line) {
             network_join();
             return line.argument.empty();
         }},
        {"leave",
         [](const ScenarioLine &line) {
             network_leave();
             return line.argument.empty();
         }},
        {"server_slot", // server_slot SLOT PLAYER_INDEX|none
         [](const ScenarioLine &line) {
             auto words = words_of(line.argument);
             unsigned long slot = 0;
             // Kept for `none`. Player numbers end at 0xFE, so a written number cannot be mistaken
             // for it.
             unsigned long player = 0xFF;
             return words.size() == 2 && parse_number(words[0], 15, slot) &&
                    (words[1] == "none" || parse_number(words[1], 0xFE, player)) && network_set_slot(slot, player);
         }},
        {"add_player", // add_player SLOT NAME: a remote player joins the network game
         [](const ScenarioLine &line) {
             auto words = words_of(line.argument);
             unsigned long slot = 0;
             // The line must have exactly two words, so a player name given here cannot contain
             // blanks.
             return words.size() == 2 && parse_number(words[0], 15, slot) &&
                    network_add_player(slot, std::string(words[1]));
         }},
        {"receive_chat", // receive_chat SLOT TEXT: a chat message to all from the player in the server slot
         [](const ScenarioLine &line) {
             const std::string_view text = line.argument;
             // With no space in the argument find returns npos, and min turns that into the
             // length. "3 hi" gives 1 and the text "hi"; "3" alone also gives 1, and an empty
             // message is received.
             const auto slot_end = std::min(text.find(' '), text.size());
             unsigned long slot = 0;
             if(!parse_number(text.substr(0, slot_end), 0xFF, slot)) {
                 return false;
             }
             network_receive_chat(static_cast<std::uint8_t>(slot), 0,
                                  slot_end < text.size() ? text.substr(slot_end + 1) : std::string_view());
             return true;
         }},
        {"receive_chat_type", // receive_chat_type TYPE SLOT TEXT: a chat message of a chat type
         [](const ScenarioLine &line) {
             const auto words = words_of(line.argument);
             unsigned long type = 0;
             unsigned long slot = 0;
             if(words.size() < 2 || !parse_number(words[0], 0xFF, type) || !parse_number(words[1], 0xFF, slot)) {
                 return false;
             }
             // The text is the rest of the line after the slot, as it stands.
             const std::string_view text = line.argument;
             // words[1] points into line.argument, so subtracting the two pointers gives the
             // offset just behind the slot. For "1 3 hi" that is 2 + 1 = 3, and the text starts
             // one further on, at "hi". If words_of returned copies, this subtraction would be
             // meaningless.
             const auto text_start = static_cast<std::size_t>(words[1].data() + words[1].size() - text.data());
             network_receive_chat(static_cast<std::uint8_t>(slot), static_cast<std::uint8_t>(type),
                                  text_start < text.size() ? text.substr(text_start + 1) : std::string_view());
             return true;
         }},
        {"receive_rcon", // receive_rcon TEXT: an rcon message from the server
         [](const ScenarioLine &line) {
             network_receive_rcon(line.argument);
             return true;
         }},
        {"game_type", // game_type TYPE [team]
         [](const ScenarioLine &line) {
             auto words = words_of(line.argument);
             unsigned long type = 0;
             if(words.empty() || words.size() > 2 || !parse_number(words[0], 0xFFFF, type) ||
                (words.size() == 2 && words[1] != "team")) {
                 return false;
             }
             network_set_game_type(static_cast<std::uint16_t>(type), words.size() == 2);
             return true;
         }},
        {"create", create_named_object},
        {"delete",
         [](const ScenarioLine &line) {
             // Accepts a hexadecimal handle as well as a name, so objects that the scenario did
             // not create can be deleted too. A name that resolves to nothing is a script error.
             auto object = object_named(line.argument);
             if(object) {
                 game_delete_object(*object);
             }
             return object.has_value();
         }},
        {"spawn",
         [](const ScenarioLine &line) {
             std::istringstream words(line.argument);
             std::string player, object_name;
             // The check that nothing is left over makes two words the exact form, so a player
             // name with a blank in it is rejected.
             if(!(words >> player >> object_name) || !rest_of(words).empty()) {
                 return false;
             }
             auto object = object_named(object_name);
             if(object) {
                 game_spawn_player(player, *object);
             }
             return object.has_value();
         }},
        {"damage", // damage TARGET CAUSER|none MULTIPLIER PATH: with the loaded map's damage effect at PATH
         [](const ScenarioLine &line) {
             std::istringstream words(line.argument);
             std::string target_name, causer_name;
             float multiplier = 0;
             if(!(words >> target_name >> causer_name) || !read_floats(words, &multiplier, 1)) {
                 return false;
             }
             const auto target = object_named(target_name);
             // Keeps two cases apart: `none` yields a present value holding no_handle, while an
             // unknown name yields an empty optional, which is rejected below.
             const auto causer = causer_name == "none" ? std::optional(no_handle) : object_named(causer_name);
             const std::string path = rest_of(words);
             const auto effect = game_find_tag(tag_class_code("jpt!"), path);
             // Comes before the check of the effect, so an unknown object is reported as a script
             // error even when the damage effect is not loaded either.
             if(!target || !causer || path.empty()) {
                 return false;
             }
             if(!effect) {
                 transcript_printf("no damage: no damage effect \"%s\" is loaded", path.c_str());
                 return true;
             }
             game_damage_object(*target, *effect, multiplier, *causer);
             return true;
         }},
        {"sound", // sound PATH: the loaded map's sound tag at PATH
         [](const ScenarioLine &line) {
             if(line.argument.empty()) {
                 return false;
             }
             const auto sound = game_find_tag(tag_class_code("snd!"), line.argument);
             // Treated as in `create`: the missing tag is recorded and the script goes on.
             if(!sound) {
                 transcript_printf("no sound: no sound \"%s\" is loaded", line.argument.c_str());
                 return true;
             }
             game_play_sound(*sound);
             return true;
         }},
        {"out_of_memory", // the game's buffers for sound samples and bitmap pixels cannot be allocated from now on
         [](const ScenarioLine &line) {
             game_run_out_of_memory();
             return line.argument.empty();
         }},
        {"region_permutations", // the game reads the permutations of the regions of a model
         [](const ScenarioLine &line) {
             game_read_model_region_permutations();
             return line.argument.empty();
         }},
        {"objects",
         [](const ScenarioLine &line) {
             game_list_objects();
             return line.argument.empty();
         }},
        {"camera",
         [](const ScenarioLine &line) {
             std::istringstream words(line.argument);
             float position[3];
             if(!read_floats(words, position, 3) || !rest_of(words).empty()) {
                 return false;
             }
             game_move_camera(position[0], position[1], position[2]);
             return true;
         }},
        {"camera_type",
         [](const ScenarioLine &line) {
             unsigned long type = 0;
             // parse_count reads an empty argument as 1, so the empty case is refused first to
             // make the type explicit. The limit keeps the cast to 16 bits from cutting the value.
             if(line.argument.empty() || !parse_count(line.argument, type) || type > 0xFFFF) {
                 return false;
             }
             game_set_camera_type(static_cast<std::uint16_t>(type));
             return true;
         }},
#ifdef STANDIN_CLIENT
        {"pause",
         [](const ScenarioLine &line) {
             game_set_paused(true);
             return line.argument.empty();
         }},
        {"unpause",
         [](const ScenarioLine &line) {
             game_set_paused(false);
             return line.argument.empty();
         }},
#endif
        {"map_read_delay", // map_read_delay MS: every read of map file data takes MS longer
         [](const ScenarioLine &line) {
             unsigned long milliseconds = 0;
             // An empty argument fails here, since parse_number wants at least one digit.
             // `map_read_delay 0` is valid and passes a delay of zero.
             if(!parse_number(line.argument, 60000, milliseconds)) {
                 return false;
             }
             game_set_map_read_delay(static_cast<std::uint32_t>(milliseconds));
             return true;
         }},
        {"map",
         [](const ScenarioLine &line) {
             if(line.argument.empty()) {
                 return false;
             }
             // The game's mods hear of a map once it has loaded.
             if(game_start_map(line.argument.c_str())) {
                 drovane_map_loaded(line.argument);
             }
             // A map that the game did not start is not a bad argument, so the script goes on
             // without telling the mod.
             return true;
         }},
        {"read_tag_data", // read_tag_data PATH: the game reads a bitmap tag's pixels or a sound tag's samples
         [](const ScenarioLine &line) { return game_read_tag_data(line.argument.c_str()); }},
#ifdef STANDIN_CLIENT
        {"video",
         [](const ScenarioLine &line) {
             game_play_bik_video(line.argument.c_str());
             return true;
         }},
#endif
        {"connect", // connect ADDRESS PORT [PASSWORD]: the password is the rest of the line
         [](const ScenarioLine &line) {
             const std::string_view text = line.argument;
             const auto address_end = text.find(' ');
             if(address_end == std::string_view::npos) {
                 return false;
             }
             const auto address = parse_ipv4_address(text.substr(0, address_end));
             const std::string_view rest = trim(text.substr(address_end + 1));
             // For a rest of "2302 a b" this is 4, which makes the port 2302 and the password "a
             // b". One space is dropped after the port; further ones count as part of the
             // password. Without a password it equals the length and an empty view is passed.
             const auto port_end = std::min(rest.find(' '), rest.size());
             unsigned long port = 0;
             if(!address || !parse_number(rest.substr(0, port_end), 0xFFFF, port)) {
                 return false;
             }
             game_connect(*address, static_cast<std::uint16_t>(port),
                          port_end < rest.size() ? rest.substr(port_end + 1) : std::string_view());
             return true;
         }},
        {"move_file", // move_file FROM TO: as a user moves a file while the game runs
         [](const ScenarioLine &line) {
             const auto words = words_of(line.argument);
             if(words.size() != 2) {
                 return false;
             }
             const std::string from(words[0]);
             const std::string to(words[1]);
             // The flag lets the move cross volumes by copying and deleting. A file that already
             // exists at the destination makes the call fail, since replacing it is not requested.
             if(MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_COPY_ALLOWED)) {
                 transcript_printf("file moved: %s to %s", from.c_str(), to.c_str());
             }
             else {
                 // A failed move is recorded with its error code and the script continues, so a
                 // scenario can show a move being refused.
                 transcript_printf("file not moved: %s to %s: error %lu", from.c_str(), to.c_str(), GetLastError());
             }
             return true;
         }},
        {"wait_for_file", // wait_for_file PATH: the game waits until someone outside it makes the file
         [](const ScenarioLine &line) {
             if(line.argument.empty()) {
                 return false;
             }
             transcript_printf("waiting for the file %s", line.argument.c_str());
             // Polls every 50 ms with no limit of its own, so the script stays on this line until
             // the attributes of the path can be read.
             while(GetFileAttributesA(line.argument.c_str()) == INVALID_FILE_ATTRIBUTES) {
                 Sleep(50);
             }
             transcript_printf("the file %s is there", line.argument.c_str());
             return true;
         }},
        {"box",
         [](const ScenarioLine &line) {
             // Goes through the normal API, so once the recorder is installed the box ends up in
             // the transcript and the call returns without waiting for a user.
             MessageBoxA(nullptr, line.argument.c_str(), "Halo", MB_OK);
             return true;
         }},
        {"quit",
         [](const ScenarioLine &) {
             // Just sets the flag. The handler returns true as usual, and run_scenario leaves its
             // loop right after.
             request_quit();
             return true;
         }},
    };
    return table;
}

} // namespace

std::vector<ScenarioLine> parse_scenario(const std::string &text) {
    std::vector<ScenarioLine> lines;
    std::size_t start = 0;
    int number = 0;
    // The comparison includes the end of the text, so a last line without a newline goes through
    // the same path. After it, `start` is one past the size and the loop ends. Empty text gives
    // one empty line, which is skipped.
    while(start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if(end == std::string::npos) {
            end = text.size();
        }
        // Counted before blank lines and comments are skipped, so that error messages give the
        // position in the scenario file.
        number++;
        std::string_view line = trim(std::string_view(text).substr(start, end - start));
        start = end + 1;
        // Tested after trimming, so an indented comment is skipped as well. A # further along a
        // line is part of its argument.
        if(line.empty() || line.front() == '#') {
            continue;
        }
        auto space = line.find_first_of(" \t");
        // Without a blank, `space` is npos and substr takes the whole line as the command, leaving
        // the argument empty. "tick  5" gives "tick" and, after trimming, "5".
        ScenarioLine parsed{number, std::string(line.substr(0, space)), {}};
        if(space != std::string_view::npos) {
            parsed.argument = std::string(trim(line.substr(space + 1)));
        }
        lines.push_back(std::move(parsed));
    }
    return lines;
}

int run_scenario(const std::vector<ScenarioLine> &lines) {
    for(const auto &line : lines) {
        // Needs a name so that it lives until the end of the loop body; an unnamed temporary would
        // be gone before the command runs. Its text carries the line number, the command and the
        // argument.
        const WatchedWork step("scenario line " + std::to_string(line.number) + ": " + line.command +
                               (line.argument.empty() ? "" : " " + line.argument));
        auto command = commands().find(line.command);
        // Commands are looked up as they are reached, so the lines before an unknown one have
        // already run. Upper and lower case are distinct.
        if(command == commands().end()) {
            transcript_printf("script error: line %d: unknown command \"%s\"", line.number, line.command.c_str());
            return 2;
        }
        if(!command->second(line)) {
            transcript_printf("script error: line %d: bad argument \"%s\"", line.number, line.argument.c_str());
            return 2;
        }
        // Checked after the command, so the line that asked to quit completes and the lines after
        // it are skipped.
        if(quit_requested) {
            break;
        }
    }
    // Written after a quit and also when the lines simply run out; both return 0. A script error
    // returns earlier with 2 and leaves this line out of the transcript.
    transcript_line("game quit");
    return 0;
}

void request_quit() {
    // Interrupts nothing by itself: the run ends when the loops above next look at the flag.
    quit_requested = true;
}

} // namespace Standin
