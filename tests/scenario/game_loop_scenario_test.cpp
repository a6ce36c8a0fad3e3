// The game-loop events in the stand-in game with the real vornelt.dll: a Lua plugin that receives
// frames, the camera and game input, and cancels an input; the game's damage and sounds logged by the
// debug toggles; other mods' patches of the frame call and of the camera's data read.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "standin_runner.hpp"

using namespace VorneltTest;
namespace fs = std::filesystem;

namespace {

// Logs every frame, camera and input event it receives with the arguments the Lua event table gives,
// widens the camera's field of view ahead of the game's read, and cancels the input of key 31.
constexpr const char *game_loop_script = R"(
function PluginMetadata()
    return {name = 'GameLoop', author = 'Tests', version = '1.0.0', targetApi = '1.0.0', reloadable = false}
end
function PluginInit()
    local log = Vornelt.logger.createLogger('GameLoop')
    log:setFile('events.log')
    Vornelt.event.frame.subscribe(function(event)
        log:info('frame ' .. event.time .. ' ' .. tostring(next(event.args)))
    end, 'default')
    Vornelt.event.camera.subscribe(function(event)
        local camera = event.args.camera
        log:info('camera ' .. event.time .. ' ' .. event.args.type .. ' at x ' .. camera.position.x)
        if event.time == 'before' then
            camera.fov = 1.5
        end
    end, 'lowest')
    Vornelt.event.gameInput.subscribe(function(event)
        local args = event.args
        log:info('input ' .. event.time .. ' ' .. args.device .. ' ' .. tostring(args.button) .. ' ' ..
                 tostring(args.mapped))
        if event.time == 'before' and args.device == 'keyboard' and args.button == 31 then
            event:cancel()
        end
    end, 'above_default')
    return true
end
)";

class GameLoopInTheGame : public testing::TestWithParam<Side> {
protected:
    StandinRun play(const std::string &script, std::vector<std::wstring> arguments = {}) {
        // The side's name goes into the directory name, so the client and server instances of one
        // test don't share a directory or its events.log.
        const fs::path game = fresh_test_directory(std::string("_") + side_name(GetParam()));
        fs::create_directories(game / "vornelt" / "plugins");
        // The stream is a temporary, destroyed at the end of this statement, so the script is
        // flushed and closed before run_standin starts the game. Binary mode writes its newlines
        // unchanged.
        std::ofstream(game / "vornelt" / "plugins" / "game_loop.lua", std::ios::binary) << game_loop_script;
        return run_standin({.side = GetParam(),
                            .script = script,
                            .arguments = std::move(arguments),
                            .game_directory = game,
                            .keep_game_directory = true});
    }

    // The path follows from the script: lua_ and the name GameLoop that PluginMetadata returns,
    // then the events.log passed to setFile. Changing either there means changing it here.
    static std::vector<std::string> plugin_lines(const StandinRun &run) {
        return log_file_lines(run.game_directory / "vornelt" / "plugins" / "lua_GameLoop" / "events.log");
    }
};

TEST_P(GameLoopInTheGame, ALuaPluginReceivesFramesAndInputsAndCancelsOne) {
    // The camera is set before the two frames, so both report type vehicle and x 1.0. Keys 30 and
    // 31 and gamepad button 0 are bound to actions 5, 6 and 7, while mouse button 1 has no
    // binding, which gives the one input logged with mapped false.
    const StandinRun run = play("tick\n"
                                "camera_type 1\n"
                                "camera 1 2 3\n"
                                "frame 2\n"
                                "bind keyboard 30 5\n"
                                "bind keyboard 31 6\n"
                                "press keyboard 30\n"
                                "press keyboard 31\n"
                                "press mouse 1\n"
                                "bind gamepad 0 7\n"
                                "press gamepad 0\n"
                                "quit\n");
    ASSERT_EQ(run.exit_code, 0) << run.transcript;
    // The two sides run the same script with different expectations, because the plugin gets its
    // frame, camera and input events on the client only.
    const bool client = GetParam() == Side::client;
    // The cancelled key shows the difference: on the client the listener cancels key 31, so the
    // game reads no action although the key is bound to 6. On the server no listener runs and
    // action 6 comes through.
    EXPECT_TRUE(run.transcript_has(client ? "game input: keyboard 31: no action (0x7FFF), bound to 6"
                                          : "game input: keyboard 31: action 6"))
        << run.transcript;
    // Key 30 keeps its action on both sides, which shows that the cancel hits one key and not the
    // whole keyboard.
    EXPECT_TRUE(run.transcript_has("game input: keyboard 30: action 5")) << run.transcript;
    // What the listener wrote through the camera proxy is what the game read.
    EXPECT_EQ(run.transcript_lines_with("camera read: position (1.00, 2.00, 3.00), field of view 1.50").size(),
              client ? 2U : 0U)
        << run.transcript;
    EXPECT_TRUE(run.transcript_has("game input: gamepad 0: action 7")) << run.transcript;
    // An empty log proves that no listener ran on the server. The list after this branch is
    // compared whole and in order for the client: key 31 has a "before" line but no "after" line,
    // since a cancelled input raises no second event.
    if(!client) {
        EXPECT_TRUE(plugin_lines(run).empty()) << run.log();
        return;
    }
    // The client reads its camera once a frame, after the frame's "after" point.
    EXPECT_EQ(plugin_lines(run), (std::vector<std::string>{
                                     "INFO [GameLoop] frame before nil",
                                     "INFO [GameLoop] frame after nil",
                                     "INFO [GameLoop] camera before vehicle at x 1.0",
                                     "INFO [GameLoop] camera after vehicle at x 1.0",
                                     "INFO [GameLoop] frame before nil",
                                     "INFO [GameLoop] frame after nil",
                                     "INFO [GameLoop] camera before vehicle at x 1.0",
                                     "INFO [GameLoop] camera after vehicle at x 1.0",
                                     "INFO [GameLoop] input before keyboard 30 true",
                                     "INFO [GameLoop] input after keyboard 30 true",
                                     "INFO [GameLoop] input before keyboard 31 true",
                                     "INFO [GameLoop] input before mouse middle false",
                                     "INFO [GameLoop] input after mouse middle false",
                                     "INFO [GameLoop] input before gamepad a true",
                                     "INFO [GameLoop] input after gamepad a true",
                                 }))
        << run.log();
}

// The game's own damage and sounds, with the debug toggles of their events typed in the console.
TEST_P(GameLoopInTheGame, TheGamesDamageAndSoundsAreLogged) {
    // Each toggle is typed ahead of the command whose event it must log. The shooter is spawned as
    // a player first so that the damage has a player behind it as well as an object. One damage
    // effect and one sound name tags that aren't loaded, to cover the refusals.
    const StandinRun run = run_standin({.side = GetParam(),
                                        .script = "map scene\n"
                                                  "create target bipd 0 0 0 characters\\cyborg\\cyborg\n"
                                                  "create shooter bipd 1 0 0 characters\\cyborg\\cyborg\n"
                                                  "spawn Shooter shooter\n"
                                                  "console vornelt_debug_object_damage_event 1\n"
                                                  "damage target shooter 1.5 weapons\\assault rifle\\bullet\n"
                                                  "damage target none 1 weapons\\no such\\effect\n"
                                                  "map ui_test\n"
                                                  "console vornelt_debug_sound_playback_event 1\n"
                                                  "sound sound\\test\\pcm_mono_22050\n"
                                                  "sound sound\\test\\no such sound\n"
                                                  "quit\n",
                                        .maps = {"scene", "ui_test"}});
    ASSERT_EQ(run.exit_code, 0) << run.transcript;
    EXPECT_TRUE(run.transcript_has("damaged by 37.50: health 0.62")) << run.transcript;
    EXPECT_TRUE(run.transcript_has("no damage: no damage effect \"weapons\\no such\\effect\" is loaded"))
        << run.transcript;
    std::string log = run.log();
    // The searches below treat a bare newline as the end of a line. With carriage returns left in,
    // the sound line's expected ending, a space and then a newline, would not match.
    std::erase(log, '\r');
    for(const char *time : {"before", "after"}) {
        const std::string line = std::string("DEBUG [Vornelt] Object damage event (") + time + "): object: ";
        const std::size_t at = log.find(line);
        ASSERT_NE(at, std::string::npos) << log;
        // Cuts out the one line that starts at the match, so the checks below can't be met by text
        // from another event. If no newline followed, substr would stop at the end of the log.
        const std::string rest = log.substr(at, log.find('\n', at) - at);
        EXPECT_NE(rest.find(", damage tag: weapons\\assault rifle\\bullet, multiplier: 1.5, causer player: "),
                  std::string::npos)
            << rest;
        // 4294967295 is 0xFFFFFFFF, an id with every bit set. It must not appear, because this
        // damage has a known shooter.
        EXPECT_EQ(rest.find("4294967295"), std::string::npos) << "the causes are known: " << rest;
    }

    // Checked ahead of the server's early return because both sides must report the missing sound.
    EXPECT_TRUE(run.transcript_has("no sound: no sound \"sound\\test\\no such sound\" is loaded")) << run.transcript;
    // The server plays nothing, so even with the toggle on its log must hold no sound event,
    // neither before nor after.
    if(GetParam() == Side::server) {
        EXPECT_TRUE(run.transcript_has("sound: the dedicated server plays no sound")) << run.transcript;
        EXPECT_EQ(log.find("Sound playback event"), std::string::npos) << log;
        return;
    }
    EXPECT_TRUE(run.transcript_has("sound played: sound\\test\\pcm_mono_22050, permutation at 0x")) << run.transcript;
    for(const char *time : {"before", "after"}) {
        EXPECT_NE(log.find(std::string("DEBUG [Vornelt] Sound playback event (") + time +
                           "): sound name: sound\\test\\pcm_mono_22050, permutation name: \n"),
                  std::string::npos)
            << log;
    }
}

// gtest appends the side's name to each test's name, so the names must be unique and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(BothSides, GameLoopInTheGame, testing::ValuesIn(both_sides),
                         [](const testing::TestParamInfo<Side> &info) { return side_name(info.param); });

// Another mod's jump at the frame call: the site's hook moves it into its cave, so the mod's patch still
// runs after "before", and "after" is raised 0x17 bytes into the patch, once the game's frame is done.
// Another mod's jump at the camera's data read: the hook lies 9 bytes into its patch, around the patch's
// call of the game's read.
TEST(GameLoopScenario, OtherModsPatchesOfTheFrameCallAndTheCameraRead) {
    const fs::path game = fresh_test_directory();
    fs::create_directories(game / "vornelt" / "plugins");
    std::ofstream(game / "vornelt" / "plugins" / "game_loop.lua", std::ios::binary) << game_loop_script;
    // Both patches are put in for the same run, so the test also covers them working together. The
    // script moves no camera, hence the first_person type and x 0.0 expected below.
    const StandinRun run = run_standin({.script = "frame 2\nquit\n",
                                        .arguments = {L"--premod", L"on_frame", L"--premod", L"camera_data_read"},
                                        .game_directory = game,
                                        .keep_game_directory = true});
    ASSERT_EQ(run.exit_code, 0) << run.transcript;
    // Marks how far the transcript has been matched. It carries over from frame 1 to frame 2, so
    // the second round can't be met by the first frame's lines.
    std::size_t at = 0;
    for(int frame = 1; frame <= 2; ++frame) {
        for(const std::string &line :
            {std::string("premod on_frame: before the game's frame"), "game frame " + std::to_string(frame) + ": 16 ms",
             std::string("premod camera_data_read: before the game's camera read"), std::string("camera read: "),
             std::string("premod on_frame: after the game's frame")}) {
            // Searching from the last match makes this a check of order as well as presence: the
            // mod's "before", the game's frame, the camera patch, the camera read, then the mod's
            // "after".
            const std::size_t next = run.transcript.find(line, at);
            ASSERT_NE(next, std::string::npos) << line << "\n" << run.transcript;
            at = next;
        }
    }
    // Here the camera lines fall between the frame's "before" and "after", unlike in the run
    // without patches, where they follow "after".
    const std::vector<std::string> one_frame = {
        "INFO [GameLoop] frame before nil", "INFO [GameLoop] camera before first_person at x 0.0",
        "INFO [GameLoop] camera after first_person at x 0.0", "INFO [GameLoop] frame after nil"};
    std::vector<std::string> two_frames = one_frame;
    two_frames.insert(two_frames.end(), one_frame.begin(), one_frame.end());
    // Comparing the whole log also catches an event that is raised twice or out of order, which a
    // search for single lines would miss.
    EXPECT_EQ(log_file_lines(game / "vornelt" / "plugins" / "lua_GameLoop" / "events.log"), two_frames) << run.log();
}

} // namespace
