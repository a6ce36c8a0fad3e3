// The client features in the stand-in game with the real vornelt.dll, as a player sees them in the
// transcript and the log: the region permutation reader's larger frame, HUD button icons from the
// gamepad profile, the gamepad pause button, the subtitles of sounds, the echo command on both sides,
// and the warden that stops the game before it reads map data into a null buffer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "map_files.hpp"
#include "standin_runner.hpp"

using namespace VorneltTest;
namespace fs = std::filesystem;

namespace {

/// The client with the maps of the features and a gamepad profile.
StandinRun play_client(const std::string &script, const std::string &profile) {
    const fs::path game = fresh_test_directory();
    write_framework_file(game, "config/settings.json", R"({"gamepad": "pad"})");
    write_framework_file(game, "config/gamepad/pad.json", profile);
    return run_standin({.side = Side::client,
                        .script = script,
                        .maps = {"features"},
                        .game_directory = game,
                        .keep_game_directory = true});
}

/// The lines of `text` that contain `what`, in order.
std::vector<std::string> lines_with(const std::string &text, const std::string &what) {
    std::vector<std::string> found;
    for(const std::string &line : lines_of(text)) {
        if(line.find(what) != std::string::npos) {
            found.push_back(line);
        }
    }
    return found;
}

/// The log's lines that contain `what`, without their time stamps.
std::vector<std::string> log_lines_with(const StandinRun &run, const std::string &what) {
    std::vector<std::string> found;
    for(const std::string &line : log_file_lines(run.game_directory / "vornelt" / "vornelt.log")) {
        if(line.find(what) != std::string::npos) {
            found.push_back(line);
        }
    }
    return found;
}

constexpr const char *profile = R"({"pause_button": 4,
    "icons": {"button_0": 0, "button_1": 1, "button_2": 2, "button_3": 3, "button_4": 4, "button_5": 200,
              "button_6": "x", "axis_2+": 1, "axis_2-": 0}})";

TEST(ClientFeaturesInTheGame, EachFeatureDoesItsWorkAndTheWardenEndsTheGame) {
    const StandinRun run = play_client("tick\n"
                                       "region_permutations\n"
                                       "map features\n"
                                       "hold_message keyboard 5\n"
                                       "hold_message keyboard 5\n"
                                       "hold_message mouse 1\n"
                                       "hold_message gamepad 0\n"
                                       "hold_message gamepad 1\n"
                                       "hold_message gamepad 2\n"
                                       "hold_message gamepad 3\n"
                                       "hold_message gamepad 4\n"
                                       "hold_message gamepad 5\n"
                                       "hold_message gamepad 6\n"
                                       "hold_message gamepad 7\n"
                                       "hold_message gamepad axis 2 +\n"
                                       "hold_message gamepad axis 2 -\n"
                                       "sound sound\\dialog\\hold_the_line\n"
                                       "sound sound\\sfx\\footstep\n"
                                       "frame 2\n"
                                       "bind gamepad 4 7\n"
                                       "press gamepad 4\n"
                                       "bind gamepad 4 none\n"
                                       "press keyboard 4\n"
                                       "press mouse 4\n"
                                       "press gamepad 3\n"
                                       "widgets\n"
                                       "press gamepad 4\n"
                                       "widgets\n"
                                       "join\n"
                                       "console vornelt_send_ping_message\n"
                                       "receive_chat_type 10 255 PINGPONG\n"
                                       "receive_chat_type 10 255 PONGPING\n"
                                       "receive_chat_type 0 255 PING\n"
                                       "receive_chat_type 10 255 PIN\n"
                                       "receive_chat_type 10 255 ping\n"
                                       "receive_chat_type 10 255 PONG \xCE\xA9mega\n"
                                       "out_of_memory\n"
                                       "sound sound\\dialog\\not_loaded\n"
                                       "sound sound\\dialog\\incoming\n"
                                       "quit\n",
                                       profile);
    const std::string &transcript = run.transcript;

    // The region permutation reader reads the same regions with 0x40 more bytes of locals.
    EXPECT_EQ(
        lines_with(transcript, "region permutations:"),
        (std::vector<std::string>{
            "region permutations: region 0 read at +0 of the block: 2 permutations; 0x8C bytes of locals",
            "region permutations: region 1 read at +12 of the block: 0 permutations (none found); 0x8C bytes of locals",
            "region permutations: region 2 read at +24 of the block: 5 permutations; 0x8C bytes of locals"}));

    // Keyboard and mouse names are printed in one piece between the message's texts (the first message
    // has no text after the name yet); each gamepad button with an icon gets its sprite of the HUD
    // globals' icon bitmap in place of its name, the others keep their name.
    const std::string name_line = "hud button name: ";
    const std::string sprite_line = "hud bitmap drawn: bitmap 64x64, sprite ";
    EXPECT_EQ(
        lines_with(transcript, "hud "),
        (std::vector<std::string>{
            "hud button: device 1, kind 0, index 5, direction 1",
            name_line + "\"Hold Key 5\" at (100, 400), colour 0xFFFFC000",
            "hud button: device 1, kind 0, index 5, direction 1",
            name_line + "\"Hold Key 5 to pick up\" at (100, 400), colour 0xFFFFC000",
            "hud button: device 2, kind 0, index 1, direction 1",
            name_line + "\"Hold Mouse button 1 to pick up\" at (100, 400), colour 0xFFFFC000",
            // button 0: the first of the A button's four sprites, 16 by 32, in the message's colour
            sprite_line + "0.0000 0.2500 0.0000 0.5000, at 100, 424, colour 0xFFFFC000 (words 2 1.00 0, ecx 0)",
            // button 1: the trigger, 32 by 32, in its own colour
            sprite_line + "0.0000 0.5000 0.5000 1.0000, at 100, 424, colour 0xFF203040 (words 2 1.00 0, ecx 0)",
            // 2: a sequence without sprites, 3: one that the bitmap lacks, 4: a sprite of a bitmap it lacks,
            // 5: 200, the icon -56; 6: no number; 7: no key
            "hud button: device 3, kind 0, index 2, direction 1",
            name_line + "\"Hold Gamepad button 2 to pick up\" at (100, 400), colour 0xFFFFC000",
            "hud button: device 3, kind 0, index 3, direction 1",
            name_line + "\"Hold Gamepad button 3 to pick up\" at (100, 400), colour 0xFFFFC000",
            "hud button: device 3, kind 0, index 4, direction 1",
            name_line + "\"Hold Gamepad button 4 to pick up\" at (100, 400), colour 0xFFFFC000",
            "hud button: device 3, kind 0, index 5, direction 1",
            name_line + "\"Hold Gamepad button 5 to pick up\" at (100, 400), colour 0xFFFFC000",
            "hud button: device 3, kind 0, index 6, direction 1",
            name_line + "\"Hold Gamepad button 6 to pick up\" at (100, 400), colour 0xFFFFC000",
            "hud button: device 3, kind 0, index 7, direction 1",
            name_line + "\"Hold Gamepad button 7 to pick up\" at (100, 400), colour 0xFFFFC000",
            // the axis pushed positively has the key ending in "+", the other way the key ending in "-"
            sprite_line + "0.0000 0.5000 0.5000 1.0000, at 100, 424, colour 0xFF203040 (words 2 1.00 0, ecx 0)",
            sprite_line + "0.0000 0.2500 0.0000 0.5000, at 100, 424, colour 0xFFFFC000 (words 2 1.00 0, ecx 0)"}));
    EXPECT_EQ(log_lines_with(run, "sprite size"),
              std::vector<std::string>{"WARN [Vornelt] Failed to get sprite size from buttons icons bitmap: Invalid "
                                       "bitmap index in sprite"});

    // The sound with subtitle text is shown in white; the footstep has none.
    const auto subtitles = lines_with(transcript, "text drawn:");
    ASSERT_FALSE(subtitles.empty()) << transcript;
    for(const std::string &line : subtitles) {
        EXPECT_NE(line.find("text drawn: \"Hold the line, Spartan.\" in ui\\small_ui"), std::string::npos) << line;
        EXPECT_NE(line.find("1.00 1.00 1.00"), std::string::npos) << line;
    }

    // Only the unbound gamepad button of the profile opens the pause menu, once for its press.
    const auto widgets = transcript.substr(transcript.find("game input: gamepad 4: action 7"));
    EXPECT_EQ(lines_with(widgets, "pause_menu"),
              std::vector<std::string>{"  ui\\shell\\solo_game\\pause_menu\\pause_menu: type 0 at 0, 0, bitmap 0"});
    EXPECT_LT(widgets.find("game input: gamepad 3: unbound"), widgets.find("pause_menu"));
    EXPECT_GT(widgets.find("pause_menu"), widgets.find("game input: gamepad 4: unbound"));

    // PING from the client to the server: "PING" from the local player's slot (none: 255) on chat type 10,
    // and PONG for the server's PING.
    const std::string ping = "0F 00 0A FF 04 00 50 00 49 00 4E 00 47 00";
    const std::string pong = "0F 00 0A FF 04 00 50 00 4F 00 4E 00 47 00";
    EXPECT_EQ(lines_with(transcript, "network client stream write, 14 bytes"),
              (std::vector<std::string>{"network client stream write, 14 bytes: " + ping,
                                        "network client stream write, 14 bytes: " + pong}))
        << transcript;
    EXPECT_EQ(log_lines_with(run, "Ping sent!").size(), 1U);
    // A character beyond U+00FF is logged with its low byte: U+03A9 as the byte 0xA9.
    EXPECT_EQ(log_lines_with(run, "Vorn Vorn"),
              (std::vector<std::string>{"INFO [Vornelt] Vorn Vorn says PINGPONG. Sending pong...",
                                        "INFO [Vornelt] Vorn Vorn says PONGPING.",
                                        "INFO [Vornelt] Vorn Vorn says PONG \xA9mega."}));

    // Out of memory, the game reads a sound's samples into a null buffer. The first sound has none: its
    // read of 0 bytes is the game's own. The warden ends the game with its box before the read of the
    // second sound's samples.
    EXPECT_EQ(run.exit_code, 1) << transcript;
    EXPECT_EQ(lines_with(transcript, "sound samples: no memory for their buffer").size(), 2U) << transcript;
    EXPECT_NE(transcript.find("sound samples: no memory for their buffer\n"
                              "messagebox owner=window caption=\"Vornelt\" flags=0x10 text=\"The game ran out of "
                              "memory.\nTry disabling maps in RAM or reducing the buffer size in the drovane.ini "
                              "file.\"\n"),
              std::string::npos)
        << transcript;
    EXPECT_EQ(transcript.find("game quit"), std::string::npos);
    EXPECT_EQ(log_lines_with(run, "FATAL"),
              std::vector<std::string>{"FATAL [Vornelt] Game ran out of memory: trying to read map data to a buffer "
                                       "pointing to null! (GlobalAlloc failed?)"});
}

TEST(ClientFeaturesInTheGame, TheWardenEndsTheGameFromTheMapLoadingWorker) {
    // The loading screen's worker loads a map larger than 384 MiB and preloads its textures, whose pixels
    // the game, out of memory, reads into a null buffer.
    const fs::path game = fresh_test_directory();
    write_framework_file(game, "config/settings.json", R"({"preload_map_textures": {"enable": true}})");
    install_maps(game, {"textured"});
    fs::resize_file(game / "maps" / "textured.map", 402653185);
    const StandinRun run = run_standin({.script = "tick 1\n"
                                                  "resolution 320 240\n"
                                                  "frame 1\n"
                                                  "out_of_memory\n"
                                                  "map textured\n"
                                                  "quit\n",
                                        .game_directory = game,
                                        .keep_game_directory = true});
    EXPECT_EQ(run.exit_code, 1) << run.transcript;
    // The box belongs to no window, so that it waits for no other thread, and stays above the game's; the
    // game ends with it, while the map load is still under way.
    const std::string box = "bitmap pixel data: no memory for its buffer\n"
                            "messagebox owner=none caption=\"Vornelt\" flags=0x40010 text=\"The game ran out of "
                            "memory.\nTry disabling maps in RAM or reducing the buffer size in the drovane.ini "
                            "file.\"\n";
    EXPECT_TRUE(run.transcript.ends_with(box)) << run.transcript;
    const std::string log = run.log();
    const auto preloading = log.find("INFO [Vornelt] Preloading map textures...");
    const auto fatal = log.find("FATAL [Vornelt] Game ran out of memory: trying to read map data to a buffer pointing "
                                "to null! (GlobalAlloc failed?)");
    ASSERT_NE(fatal, std::string::npos) << log;
    EXPECT_LT(preloading, fatal) << log;
}

TEST(ClientFeaturesInTheGame, TheWardenEndsTheGameBeforeAReadOfOneByteIntoNoBuffer) {
    const StandinRun run = run_standin({.side = Side::client,
                                        .script = "map one_byte_sound\n"
                                                  "out_of_memory\n"
                                                  "sound sound\\sfx\\tick\n"
                                                  "quit\n",
                                        .maps = {"one_byte_sound"}});
    EXPECT_EQ(run.exit_code, 1) << run.transcript;
    EXPECT_TRUE(run.transcript.ends_with("sound samples: no memory for their buffer\n"
                                         "messagebox owner=window caption=\"Vornelt\" flags=0x10 text=\"The game ran "
                                         "out of memory.\nTry disabling maps in RAM or reducing the buffer size in "
                                         "the drovane.ini file.\"\n"))
        << run.transcript;
    EXPECT_EQ(log_lines_with(run, "FATAL"),
              std::vector<std::string>{"FATAL [Vornelt] Game ran out of memory: trying to read map data to a buffer "
                                       "pointing to null! (GlobalAlloc failed?)"});
}

TEST(ClientFeaturesInTheGame, APauseButtonThatIsNoNumberOpensNothing) {
    const StandinRun run = play_client("map features\n"
                                       "press gamepad 4\n"
                                       "widgets\n"
                                       "hold_message gamepad 0\n"
                                       "quit\n",
                                       R"({"pause_button": "4"})");
    EXPECT_EQ(run.exit_code, 0) << run.transcript;
    EXPECT_TRUE(run.transcript_has("game input: gamepad 4: unbound"));
    EXPECT_FALSE(run.transcript_has("pause_menu")) << run.transcript;
    EXPECT_TRUE(run.transcript_has("hud button name: \"Hold Gamepad button 0\"")) << "no icons in the profile";
}

// A profile that the JSON library refuses, whatever its exception, is as no profile: it is read once and
// its refusal logged once, however often the features that read it ask, and the game goes on.
TEST(ClientFeaturesInTheGame, AGamepadProfileThatTheJsonLibraryRefusesIsAsNoProfile) {
    struct Case {
        std::string name;
        std::string profile;
        std::string refusal;
    };
    const std::string deep_objects = [] {
        std::string text = "{\"pause_button\": 3, \"icons\": {\"button_0\": 0}, \"deep\": ";
        for(int i = 0; i < 512; i++) {
            text += "{\"a\": ";
        }
        return text + "1" + std::string(513, '}');
    }();
    const std::string nested = "parse_error.101] parse error: arrays and objects nested deeper than 512 levels";
    const Case cases[] = {
        {"513 objects", deep_objects, nested},
        {"200000 arrays",
         "{\"pause_button\": 3, \"deep\": " + std::string(200000, '[') + std::string(200000, ']') + "}", nested},
        {"top-level overflow", "1e999999", "out_of_range.406] number overflow parsing '1e999999'"},
        {"number overflow", R"({"pause_button": 3, "icons": {"button_0": 0}, "x": 1e400})",
         "out_of_range.406] number overflow parsing '1e400'"},
    };
    for(const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const StandinRun run = play_client("map features\n"
                                           "press gamepad 3\n"
                                           "hold_message gamepad 0\n"
                                           "press gamepad 3\n"
                                           "hold_message gamepad 0\n"
                                           "press gamepad 4\n"
                                           "widgets\n"
                                           "quit\n",
                                           c.profile);
        EXPECT_EQ(run.exit_code, 0) << run.transcript;
        EXPECT_FALSE(run.transcript_has("pause_menu")) << run.transcript;
        // No icon for button 0: its name is printed at each message.
        EXPECT_EQ(lines_with(run.transcript, "hud button name: \"Hold Gamepad button 0").size(), 2U) << run.transcript;
        EXPECT_FALSE(run.transcript_has("hud bitmap drawn")) << run.transcript;
        // Nothing else is logged as an error: no listener of the game input and no HUD prompt failed.
        const std::vector<std::string> errors = log_lines_with(run, "ERROR");
        EXPECT_EQ(errors.size(), 1U) << run.log();
        if(errors.size() != 1) {
            continue;
        }
        EXPECT_TRUE(errors[0].starts_with("ERROR [Vornelt] Gamepad profile ")) << errors[0];
        EXPECT_TRUE(
            errors[0].ends_with("pad.json is not valid JSON ([json.exception." + c.refusal + "); it is not used"))
            << errors[0];
    }
}

TEST(ClientFeaturesInTheGame, TheDedicatedServerAnswersAPingOfAPlayerInItsSlot) {
    const StandinRun run = run_standin({.side = Side::server,
                                        .script = "tick\n"
                                                  "host\n"
                                                  "add_player 3 Remote\n"
                                                  "console vornelt_send_ping_message\n"
                                                  "receive_chat_type 10 3 PING\n"
                                                  "receive_chat_type 10 20 PING\n"
                                                  "receive_chat_type 10 3 PONG\n"
                                                  "quit\n"});
    EXPECT_EQ(run.exit_code, 0) << run.transcript;
    // "PING" from the server (255) to every machine; "PONG" to the machine of the sender's slot only. A
    // sender outside the sixteen slots is not answered.
    EXPECT_EQ(lines_with(run.transcript, "network send"),
              (std::vector<std::string>{
                  "network send to all machines, flags 1 1 0 1, final 2, 14 bytes: 0F 00 0A FF 04 00 50 00 "
                  "49 00 4E 00 47 00",
                  "network send to machine 3, flags 1 1 0 1, final 2, 14 bytes: 0F 00 0A FF 04 00 50 00 4F "
                  "00 4E 00 47 00"}))
        << run.transcript;
    EXPECT_EQ(log_lines_with(run, "Vorn Vorn"),
              (std::vector<std::string>{"INFO [Vornelt] Vorn Vorn says PING. Sending pong...",
                                        "INFO [Vornelt] Vorn Vorn says PONG."}));
    EXPECT_EQ(log_lines_with(run, "gamepad pause button").size(), 0U) << "the server sets up no client feature";
}

} // namespace
