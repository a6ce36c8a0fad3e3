// The loading screen in a stand-in game client whose settings leave it on: map loads behind it (the
// map events on the worker thread, the main thread drawing the screen, pumping the window's messages
// and keeping a network client alive), the user interface's map, loads that fail or throw, the game's
// state word, background alpha and device resets, the demo, the setting's command, and the preloading
// of the textures of large maps.
#include <windows.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstring>
#include <optional>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <vornelt/command.hpp>
#include <vornelt/engine/map.hpp>
#include <vornelt/engine/tag.hpp>
#include <vornelt/events.hpp>
#include <vornelt/features/loading_screen.hpp>
#include <vornelt/features/tag_data_importing.hpp>
#include <vornelt/logger.hpp>
#include <vornelt/module.hpp>
#include <vornelt/output/images.hpp>

#include "engine/tag_definitions/tag_definitions.hpp"
#include "game/network.hpp"
#include "game/objects.hpp"
#include "game/game_clock.hpp"
#include "game/renderer.hpp"
#include "game/screen_layout.hpp"
#include "game/tags.hpp"
#include "game_test_support.hpp"
#include "image/png.hpp"
#include "loading_screen_formula.hpp"
#include "textures.hpp"

extern "C" void game_main_loop_frame(std::uint32_t frame_time_ms);

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace Vornelt;
using namespace Vornelt::Event;
using namespace VorneltTest;
using Clock = std::chrono::steady_clock;

constexpr std::uint32_t world = Standin::Screen::world_color & 0xFFFFFF;
constexpr std::uintmax_t large_map_size = 402653184;

void play_frame() {
    Standin::pump_window_messages();
    game_main_loop_frame(16);
}

bool color_near(std::uint32_t pixel, std::uint32_t expected, int tolerance = 2) {
    for(int shift : {0, 8, 16}) {
        if(std::abs(channel(pixel, shift) - channel(expected, shift)) > tolerance) {
            return false;
        }
    }
    return true;
}

/// A pixel near the right edge: black while the screen is drawn in its first second (the band and its
/// glow are still at the left), the world's colour while it is not drawn.
std::uint32_t right_edge_pixel() {
    return Standin::read_screen().pixel(600, 240);
}

/// Whether the framework's screen covers the world at the right edge.
bool screen_drawn() {
    return !color_near(right_edge_pixel(), world, 8);
}

/// The map events heard for as long as it lives, each with the thread it came from.
class MapEventThreads {
public:
    MapEventThreads() {
        handles[0] = EventHandler<MapLoadEvent>::add_listener_const(
            [this](const MapLoadEvent &event) {
                heard("map load " + event_time_to_string(event.time) + " " + event.args.map_name);
            },
            EVENT_PRIORITY_LOWEST);
        handles[1] = EventHandler<MapFileLoadEvent>::add_listener_const(
            [this](const MapFileLoadEvent &event) {
                heard("map file load " + event.args.map_name + " " + event.args.map_path);
            },
            EVENT_PRIORITY_LOWEST);
        handles[2] = EventHandler<MapFileDataReadEvent>::add_listener_const(
            [this](const MapFileDataReadEvent &event) {
                heard("read " + event_time_to_string(event.time) + " " + std::to_string(event.args.size));
            },
            EVENT_PRIORITY_LOWEST);
    }
    ~MapEventThreads() {
        EventHandler<MapLoadEvent>::remove_listener(handles[0]);
        EventHandler<MapFileLoadEvent>::remove_listener(handles[1]);
        EventHandler<MapFileDataReadEvent>::remove_listener(handles[2]);
    }
    MapEventThreads(const MapEventThreads &) = delete;
    MapEventThreads &operator=(const MapEventThreads &) = delete;

    std::vector<std::string> lines() const {
        std::lock_guard lock(mutex);
        return lines_;
    }

    /// The threads the events came from, each once, in order.
    std::vector<DWORD> threads() const {
        std::lock_guard lock(mutex);
        return threads_;
    }

private:
    void heard(std::string line) {
        std::lock_guard lock(mutex);
        lines_.push_back(std::move(line));
        const DWORD thread = GetCurrentThreadId();
        if(threads_.empty() || threads_.back() != thread) {
            threads_.push_back(thread);
        }
    }

    mutable std::mutex mutex;
    std::vector<std::string> lines_;
    std::vector<DWORD> threads_;
    std::uint32_t handles[3];
};

/// The game's loading, as it would be if it threw.
std::uint32_t __attribute__((regparm(1))) throwing_game_loading(const char *) {
    throw std::runtime_error("the game's loading broke");
}

/// The game's loading, as it would be if its thread ended in it.
std::uint32_t __attribute__((regparm(1))) thread_ending_game_loading(const char *) {
    ExitThread(0);
}

/// The game's clock moved by hand while it lives, each frame of the loading screen that the framework
/// draws during a load taking `frame_time` of it.
class HandMovedClock {
public:
    explicit HandMovedClock(Clock::duration frame_time) {
        Standin::set_manual_clock(true);
        Standin::set_loading_screen_frame_time(frame_time);
    }
    ~HandMovedClock() {
        Standin::set_manual_clock(false);
        Standin::set_loading_screen_frame_time(Standin::default_loading_screen_frame_time);
    }
    HandMovedClock(const HandMovedClock &) = delete;
    HandMovedClock &operator=(const HandMovedClock &) = delete;
};

class LoadingScreenGame : public testing::Test {
protected:
    static void SetUpTestSuite() {
        main_thread = GetCurrentThreadId();
        start_framework_in_game_with_maps(
            {"beavercreek", "ui", "textured", "textured_exact", "textured_stale", "importing_base", "armory"},
            R"({"preload_map_textures": {"enable": true, "min_map_size": 100}})", [] {
                // The sibling mod's preference: stage 8 of the game's loading screen ends the framework's.
                fs::create_directories(game_directory / "drovane");
                std::ofstream(game_directory / "drovane" / "preferences.txt") << "drovane_block_loading_screen 1\n";
            });
        // Files as large as the preloading rule asks for, without their bytes on the disk.
        fs::resize_file(game_directory / "maps" / "textured.map", large_map_size + 1);
        fs::resize_file(game_directory / "maps" / "textured_exact.map", large_map_size);
        fs::resize_file(game_directory / "maps" / "textured_stale.map", large_map_size + 1);
        fs::resize_file(game_directory / "maps" / "ui.map", large_map_size + 1);
        device_created = Standin::start_renderer();
        game_main_loop_tick(); // the framework's first tick: the Direct3D events are hooked
        play_frame();          // the screen takes the device at the end of the scene
    }

    void SetUp() override {
        ASSERT_TRUE(device_created) << game_transcript();
        Standin::game_show_loading_screen(0, 0xFF);
        Standin::game_set_map_read_delay(0);
        play_frame();
    }

    static inline DWORD main_thread = 0;
    static inline bool device_created = false;
};

TEST_F(LoadingScreenGame, TheDeviceIsCreatedMultithreaded) {
    // The game's own flags are 0x42; the loading screen's override adds D3DCREATE_MULTITHREADED.
    EXPECT_NE(game_transcript().find("direct3d device created: back buffer 640x480, behaviour flags 0x00000046"),
              std::string::npos)
        << game_transcript();
}

// A network client loads a map in three reads of 2.7 s each on the game's clock, which the loading
// screen's frames move on, a quarter of a second each: the map's events come from one worker thread,
// while the main thread draws the screen, handles the window's messages (the screenshot due 1.8 s in is
// taken when it does) and sends a keep-alive message once more than 3 seconds have passed since the
// last. From the second read on the game hides its loading screen, so that the loop's later passes are
// quick.
TEST_F(LoadingScreenGame, ALoadRunsOnTheWorkerWhileTheMainThreadDrawsAndKeepsTheClientAlive) {
    static std::uint32_t local_player = Standin::game_spawn_player("local", Standin::no_handle);
    Standin::network_join();
    ASSERT_TRUE(Standin::network_set_slot(3, local_player & 0xFFFF));

    constexpr Clock::duration frame_time = 250ms;
    const HandMovedClock clock(frame_time);
    const fs::path screenshot = game_directory / "during_the_load.png";
    MapEventThreads events;
    // A request to quit that arrives while the map loads is the game's once it has loaded.
    int reads = 0;
    ScopedListener<MapFileDataReadEvent> game_on_the_worker([&reads](MapFileDataReadEvent &event) {
        if(event.time != EVENT_TIME_BEFORE) {
            return;
        }
        if(++reads == 1) {
            PostThreadMessageA(main_thread, WM_QUIT, 7, 0);
        }
        else if(reads == 2) {
            Standin::game_show_loading_screen(0, 0xFF);
        }
    });
    const std::size_t writes_before = Standin::network_client_stream_writes().size();
    const std::uint32_t frames_before = Standin::game_loading_screen_frame_count();
    Standin::game_set_map_read_delay(2700);
    ASSERT_TRUE(Standin::schedule_screenshot(1800, screenshot));
    const Clock::time_point start = Clock::now();
    const bool loaded = Standin::game_start_map("beavercreek");
    const Clock::time_point end = Clock::now();
    Standin::game_set_map_read_delay(0);
    MSG quit{};
    const bool quit_waiting = PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE) != 0;
    Standin::network_leave();

    EXPECT_TRUE(loaded);
    const std::string tag_data = std::to_string(read_tag_data(map_file("beavercreek")).size());
    EXPECT_EQ(events.lines(),
              (std::vector<std::string>{"map load before beavercreek",
                                        "map file load beavercreek maps\\beavercreek.map", "read before 2048",
                                        "read after 2048", "read before " + tag_data, "read after " + tag_data,
                                        "read before 256", "read after 256", "map load after beavercreek"}));
    const std::vector<DWORD> threads = events.threads();
    ASSERT_EQ(threads.size(), 1U) << "every event from one thread";
    EXPECT_NE(threads[0], main_thread);
    // Only the screen's frames moved the clock: the load lasted a whole number of them, at least the
    // reads' 8.1 s, and the first read's 2.7 s were drawn.
    const auto passes = (end - start) / frame_time;
    EXPECT_EQ(end - start, passes * frame_time);
    EXPECT_GE(end - start, 8100ms);
    EXPECT_GE(Standin::game_loading_screen_frame_count() - frames_before, 11U) << "frames drawn while it loaded";
    EXPECT_TRUE(quit_waiting);
    EXPECT_EQ(quit.wParam, 7U);

    // The keep-alives: chat type 10 from the local player's slot 3, "wort wort wort", as the game encodes
    // chat (type 15, then the chat type, the slot, the length and the wide text).
    std::vector<std::uint8_t> keep_alive = {0x0F, 0x00, 0x0A, 0x03, 0x0E, 0x00};
    for(char c : std::string("wort wort wort")) {
        keep_alive.insert(keep_alive.end(), {static_cast<std::uint8_t>(c), 0});
    }
    std::vector<Clock::duration> sent;
    const auto writes = Standin::network_client_stream_writes();
    for(std::size_t i = writes_before; i < writes.size(); i++) {
        if(writes[i].bytes.size() > 1) {
            EXPECT_EQ(writes[i].bytes, keep_alive);
            sent.push_back(writes[i].time - start);
        }
    }
    // Each pass looks at the clock before it draws: the first look past 3 s since the last keep-alive is
    // 13 frames (3.25 s) after it. The loop may end before it looks at the clock of its last frame.
    std::vector<Clock::duration> expected;
    for(auto time = 13 * frame_time; time <= end - start; time += 13 * frame_time) {
        expected.push_back(time);
    }
    ASSERT_GE(expected.size(), 2U);
    if(sent.size() + 1 == expected.size() && expected.back() == end - start) {
        expected.pop_back();
    }
    EXPECT_EQ(sent, expected);
    EXPECT_NE(game_transcript().find("network client stream write, 34 bytes: " +
                                     Standin::hex_bytes(keep_alive.data(), keep_alive.size())),
              std::string::npos);
    EXPECT_NE(game_log().find("DEBUG [Vornelt] Sending chat message to prevent the server from timing out..."),
              std::string::npos);

    // The screenshot, taken when the main thread handled the window's message that the clock's reaching
    // 1.8 s sent, shows the frame drawn before: 7 frames in, 1.75 s after the screen's first frame, over
    // the picture of the framework's resources. The band is on the screen by then.
    ASSERT_TRUE(fs::exists(screenshot)) << game_transcript();
    const Standin::Png::Image shot = Standin::Png::read_file(screenshot);
    IDirect3DTexture9 *picture = nullptr;
    ASSERT_EQ(load_texture_from_resource(MAKEINTRESOURCEW(102), get_vornelt_module(), Standin::game_device(), &picture),
              S_OK);
    const PictureRed red = bilinear_red(texture_pixels(picture), 3840, 2160);
    picture->Release();
    std::vector<ScreenPixel> pixels;
    int brightest = 0;
    for(unsigned y = 20; y < shot.height; y += 80) {
        for(unsigned x = 8; x < shot.width; x += 32) {
            pixels.push_back({x, y, shot.pixel(x, y)});
            brightest = std::max(brightest, channel(shot.pixel(x, y), 0));
        }
    }
    const LoadingScreenFit fit = fit_loading_screen_time(pixels, shot.width, shot.height, red, 1750, 1750);
    // Where the band's edge is steepest a pixel's colour changes by about 9 a pixel across the screen.
    EXPECT_LE(fit.worst, 6);
    EXPECT_LE(fit.mean, 1.0);
    EXPECT_GE(brightest, 200) << "the band lights the picture";
    RecordProperty("worst difference", fit.worst);
    RecordProperty("mean difference", std::to_string(fit.mean));
}

TEST_F(LoadingScreenGame, TheUserInterfacesMapIsWaitedForWithoutTheScreen) {
    enter_console_line("vornelt_test_loading_screen");
    play_frame();
    ASSERT_TRUE(screen_drawn()) << "the demo shows";
    const std::size_t log_before = game_log().size();
    MapEventThreads events;
    const std::uint32_t frames_before = Standin::game_loading_screen_frame_count();
    Standin::game_set_map_read_delay(100);
    ASSERT_TRUE(Standin::game_start_map("levels\\ui\\ui"));
    Standin::network_leave();

    EXPECT_EQ(Standin::game_loading_screen_frame_count(), frames_before) << "nothing drawn while it loaded";
    const auto lines = events.lines();
    ASSERT_GE(lines.size(), 2U);
    EXPECT_EQ(lines[0], "map load before levels\\ui\\ui");
    EXPECT_EQ(lines[1], "map file load ui maps\\ui.map");
    EXPECT_EQ(lines.back(), "map load after levels\\ui\\ui");
    ASSERT_EQ(events.threads().size(), 1U);
    EXPECT_NE(events.threads()[0], main_thread);
    play_frame();
    EXPECT_TRUE(color_near(right_edge_pixel(), world)) << "the demo was stopped";
    EXPECT_EQ(game_log().find("Preloading map textures...", log_before), std::string::npos)
        << "never for the interface's map, however large";
}

TEST_F(LoadingScreenGame, ALoadThatFailsOrThrowsEndsTheScreenAndTheGameGoesOn) {
    new_transcript_lines();
    EXPECT_FALSE(Standin::game_start_map("no_such_map"));
    play_frame();
    EXPECT_TRUE(color_near(right_edge_pixel(), world));

    {
        ScopedListener<MapLoadEvent> thrower([](MapLoadEvent &event) {
            if(event.time == EVENT_TIME_BEFORE) {
                throw std::runtime_error("a listener broke");
            }
        });
        EXPECT_TRUE(Standin::game_start_map("beavercreek")) << "the load goes on";
    }
    EXPECT_NE(game_log().find("ERROR [Vornelt] A listener of the map load event failed: a listener broke"),
              std::string::npos)
        << game_log();

    MapEventThreads events;
    void *const game_loading = load_map_function_address;
    load_map_function_address = reinterpret_cast<void *>(throwing_game_loading);
    const bool loaded = Standin::game_start_map("beavercreek");
    load_map_function_address = game_loading;
    EXPECT_FALSE(loaded) << "a load that threw failed";
    EXPECT_NE(game_log().find("ERROR [Vornelt] The game's map loading failed: the game's loading broke"),
              std::string::npos)
        << game_log();
    EXPECT_EQ(events.lines(), (std::vector<std::string>{"map load before beavercreek", "map load after beavercreek"}));
    play_frame();
    EXPECT_TRUE(color_near(right_edge_pixel(), world));

    EXPECT_TRUE(Standin::game_start_map("beavercreek"));
    EXPECT_NE(game_transcript().find("map beavercreek loaded: 8 tags"), std::string::npos);
}

// The override waits for its worker's thread, not for a flag alone: a load behind the screen returns once
// the worker's thread has ended, a done flag left set from outside before a load does not end its wait
// early, and a worker whose thread ended before it was done is a failed load, logged, after which the
// game goes on.
TEST_F(LoadingScreenGame, ALoadEndsWithItsWorkersThreadAndAWorkerThatEndedUndoneFailsIt) {
    HANDLE worker = nullptr;
    {
        ScopedListener<MapLoadEvent> worker_handle([&worker](MapLoadEvent &event) {
            if(event.time == EVENT_TIME_AFTER) {
                worker = OpenThread(SYNCHRONIZE, FALSE, GetCurrentThreadId());
            }
        });
        MapEventThreads events;
        Standin::game_set_map_read_delay(300);
        set_map_load_thread_done_flag();
        const bool loaded = Standin::game_start_map("beavercreek");
        Standin::game_set_map_read_delay(0);
        EXPECT_TRUE(loaded);
        ASSERT_FALSE(events.lines().empty());
        EXPECT_EQ(events.lines().back(), "map load after beavercreek") << "the whole load, whatever the flag said";
        ASSERT_NE(worker, nullptr);
        EXPECT_EQ(WaitForSingleObject(worker, 0), WAIT_OBJECT_0) << "the worker's thread has ended";
        CloseHandle(worker);
    }

    const std::size_t log_before = game_log().size();
    void *const game_loading = load_map_function_address;
    load_map_function_address = reinterpret_cast<void *>(thread_ending_game_loading);
    const bool loaded = Standin::game_start_map("beavercreek");
    load_map_function_address = game_loading;
    EXPECT_FALSE(loaded);
    EXPECT_NE(game_log().find("ERROR [Vornelt] The map loading thread ended before it had loaded the map beavercreek: "
                              "the map has not loaded",
                              log_before),
              std::string::npos)
        << game_log();
    play_frame();
    EXPECT_TRUE(color_near(right_edge_pixel(), world)) << "the screen ended with the load";
    EXPECT_TRUE(Standin::game_start_map("beavercreek"));
}

TEST_F(LoadingScreenGame, TheGamesStateWordShowsAndHidesTheScreenAndItsBackgroundFadesIt) {
    const HandMovedClock clock(Standin::default_loading_screen_frame_time);
    EXPECT_TRUE(color_near(right_edge_pixel(), world));
    Standin::game_show_loading_screen(1, 0x80);
    play_frame();
    EXPECT_TRUE(screen_drawn()) << "opaque until the game's background call gives its alpha";
    play_frame();
    const std::uint32_t faded =
        (world >> 16) * 127 / 255 << 16 | ((world >> 8) & 0xFF) * 127 / 255 << 8 | (world & 0xFF) * 127 / 255;
    EXPECT_TRUE(color_near(right_edge_pixel(), faded)) << std::hex << right_edge_pixel();
    Standin::game_show_loading_screen(0, 0xFF);
    play_frame();
    EXPECT_TRUE(color_near(right_edge_pixel(), world));

    // Stage 8 ends the screen only while the sibling mod's preference blocks it (as its file says at
    // start), and keeps it ended.
    const std::size_t log_before = game_log().size();
    enter_console_line("drovane_block_loading_screen");
    EXPECT_EQ(game_log().size(), log_before) << "no value changes nothing";
    Standin::game_show_loading_screen(8, 0xFF);
    for(int frame = 0; frame < 2; frame++) {
        play_frame();
        EXPECT_TRUE(color_near(right_edge_pixel(), world)) << frame;
    }
    enter_console_line("drovane_block_loading_screen off");
    EXPECT_NE(game_log().find("DEBUG [Vornelt] drovane_block_loading_screen is now set to false"), std::string::npos);
    play_frame();
    EXPECT_TRUE(screen_drawn());
    enter_console_line("drovane_block_loading_screen 1");
    EXPECT_NE(game_log().find("DEBUG [Vornelt] drovane_block_loading_screen is now set to true"), std::string::npos);
    for(int frame = 0; frame < 3; frame++) {
        play_frame();
        EXPECT_TRUE(color_near(right_edge_pixel(), world)) << frame;
    }
    Standin::game_show_loading_screen(2, 0xFF);
    play_frame();
    EXPECT_TRUE(screen_drawn()) << "another stage shows it again";
}

TEST_F(LoadingScreenGame, AfterADeviceResetTheScreenWaitsForItsPictureAndShader) {
    const HandMovedClock clock(Standin::default_loading_screen_frame_time);
    Standin::game_show_loading_screen(1, 0xFF);
    play_frame();
    ASSERT_TRUE(screen_drawn());
    Standin::change_resolution(800, 600);
    play_frame();
    EXPECT_TRUE(color_near(Standin::read_screen().pixel(760, 300), world)) << "no device known in this frame";
    play_frame();
    EXPECT_TRUE(color_near(Standin::read_screen().pixel(760, 300), 0x000000)) << "taken again at its end";
    Standin::game_show_loading_screen(0, 0xFF);
    Standin::change_resolution(640, 480);
    play_frame();
}

// The demo shows whatever the game's state word says (0 here), and its last frame is the first one drawn
// more than 6400 whole milliseconds after its first: one 6400.999999 ms after it still goes on.
TEST_F(LoadingScreenGame, TheDemoPlaysForItsDurationWhateverTheGamesState) {
    EXPECT_EQ(Features::loading_screen_background_actual_duration(), 6400ms);
    const HandMovedClock clock(Standin::default_loading_screen_frame_time);
    enter_console_line("vornelt_test_loading_screen");
    struct Frame {
        Clock::duration after_the_first;
        bool drawn;
    };
    const Frame frames[] = {{0ms, true}, {1s, true}, {6400ms + 999'999ns, true}, {6401ms, true}, {6401ms + 16ms, false},
                            {8s, false}};
    const Clock::time_point first = Clock::now();
    for(const Frame &frame : frames) {
        SCOPED_TRACE(std::chrono::duration<double>(frame.after_the_first).count());
        Standin::advance_clock(first + frame.after_the_first - Clock::now());
        play_frame();
        EXPECT_EQ(screen_drawn(), frame.drawn);
    }
}

TEST_F(LoadingScreenGame, EnableLoadingScreenStoresTheSettingForTheNextStart) {
    const auto settings = [] {
        return nlohmann::json::parse(read_text_file(game_directory / "vornelt" / "config" / "settings.json"));
    };
    struct Case {
        const char *line;
        const char *status;
        std::optional<bool> stored; // what the settings file holds after the command
    };
    const Case cases[] = {
        {"vornelt_enable_loading_screen", "Loading screen is enabled", std::nullopt},
        {"vornelt_enable_loading_screen 0", "Loading screen is disabled", false},
        {"vornelt_enable_loading_screen true", "Loading screen is enabled", true},
        {"vornelt_enable_loading_screen yes", "Loading screen is disabled", false},
        {"vornelt_enable_loading_screen", "Loading screen is disabled", false},
        {"vornelt_enable_loading_screen 1", "Loading screen is enabled", true},
    };
    for(const Case &c : cases) {
        SCOPED_TRACE(c.line);
        new_transcript_lines();
        const std::size_t log_before = game_log().size();
        enter_console_line(c.line);
        const std::string logged = game_log().substr(log_before);
        EXPECT_NE(logged.find(std::string("INFO [Vornelt] ") + c.status), std::string::npos) << logged;
        EXPECT_EQ(logged.find("You must restart the game for this change to take effect.") != std::string::npos,
                  std::string(c.line).find(' ') != std::string::npos)
            << logged;
        const auto stored = settings().value("/loading_screen/enable"_json_pointer, nlohmann::json());
        EXPECT_EQ(stored.is_null() ? std::nullopt : std::optional<bool>(stored.get<bool>()), c.stored);
        // The status reached the game's console; the echo is muted again.
        bool echoed = false;
        for(const std::string &line : new_transcript_lines()) {
            echoed = echoed || line.find(std::string("[Vornelt] ") + c.status) != std::string::npos;
        }
        EXPECT_TRUE(echoed);
        EXPECT_TRUE(logger.mute_ingame());
    }

    struct Registered {
        const char *name, *category, *help;
        std::optional<std::string> parameters;
        std::uint32_t maximum_arguments;
    };
    for(const Registered &expected :
        {Registered{"vornelt_enable_loading_screen", "features", "Set whether to set up loading screen at startup",
                    "<setting: boolean>", 1},
         Registered{"vornelt_test_loading_screen", "debug", "Plays loading screen demo.", std::nullopt, 0}}) {
        SCOPED_TRACE(expected.name);
        const Command *found = nullptr;
        for(const auto &command : commands) {
            found = command->full_name == expected.name ? command.get() : found;
        }
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->category, expected.category);
        EXPECT_EQ(found->help, expected.help);
        EXPECT_EQ(found->params, expected.parameters);
        EXPECT_EQ(found->min_args, 0U);
        EXPECT_EQ(found->max_args, expected.maximum_arguments);
        EXPECT_FALSE(found->autosave);
        EXPECT_TRUE(found->can_call_from_console);
        EXPECT_FALSE(found->is_public);
    }
}

// Tag importing, asked for by a listener of the map load event as a plugin's would be, on the worker while
// the main thread draws the screen.
TEST_F(LoadingScreenGame, TagImportingWorksBehindTheScreen) {
    ScopedListener<MapLoadEvent> plugin([](MapLoadEvent &event) {
        if(event.time == EVENT_TIME_BEFORE && event.args.map_name == "importing_base") {
            Features::import_tag_from_map(std::string("armory"), "weapons\\gun\\gun", Engine::TAG_CLASS_WEAPON);
        }
    });
    MapEventThreads events;
    const std::uint32_t frames_before = Standin::game_loading_screen_frame_count();
    // Each read waits for the screen's frames to move the game's clock on.
    const HandMovedClock clock(Standin::default_loading_screen_frame_time);
    Standin::game_set_map_read_delay(300);
    ASSERT_TRUE(Standin::game_start_map("importing_base"));
    Standin::game_set_map_read_delay(0);
    Standin::network_leave();
    EXPECT_GE(Standin::game_loading_screen_frame_count() - frames_before, 1U);
    ASSERT_EQ(events.threads().size(), 1U);
    EXPECT_NE(events.threads()[0], main_thread);

    const Engine::Tag *gun = Engine::get_tag("weapons\\gun\\gun", Engine::TAG_CLASS_WEAPON);
    ASSERT_NE(gun, nullptr) << game_log();
    EXPECT_EQ(Features::get_imported_tag("armory", "weapons\\gun\\gun", Engine::TAG_CLASS_WEAPON), gun);
    // The imported bitmap's pixels, past the end of the loaded map, are served from the armory's file.
    new_transcript_lines();
    EXPECT_TRUE(Standin::game_read_tag_data("weapons\\gun\\bitmaps\\gun"));
    bool served = false;
    for(const std::string &line : new_transcript_lines()) {
        served = served || line.ends_with(": A0A1A2A3A4A5A6A7A8A9AAABACADAEAF");
    }
    EXPECT_TRUE(served) << game_transcript();
}

// The map "textured" is one byte over 384 MiB: its bitmaps are loaded when it has loaded, on the worker,
// with their pixels from the map file; the same map of exactly 384 MiB and the interface's map are not.
TEST_F(LoadingScreenGame, TheBitmapsOfLargeMapsAreLoadedRightAfterTheMap) {
    struct Case {
        const char *map;
        std::vector<std::string> loaded;
    };
    const Case cases[] = {
        {"textured",
         {"bitmap loaded: 2x2, flags 1 1, texture made, 16 bytes of pixel data",
          "bitmap loaded: 4x1, flags 1 1, texture made, 16 bytes of pixel data",
          "bitmap loaded: 1x1, flags 1 1, texture made"}},
        {"textured_exact", {}},
        {"levels\\ui\\ui", {}},
    };
    for(const Case &c : cases) {
        SCOPED_TRACE(c.map);
        const std::size_t log_before = game_log().size();
        new_transcript_lines();
        MapEventThreads events;
        ASSERT_TRUE(Standin::game_start_map(c.map));
        Standin::network_leave();
        std::vector<std::string> bitmaps;
        for(const std::string &line : new_transcript_lines()) {
            if(line.starts_with("bitmap")) {
                bitmaps.push_back(line);
            }
        }
        EXPECT_EQ(bitmaps, c.loaded);
        const std::string logged = game_log().substr(log_before);
        EXPECT_EQ(logged.find("INFO [Vornelt] Preloading map textures...") != std::string::npos, !c.loaded.empty())
            << logged;
        if(c.loaded.empty()) {
            continue;
        }
        const auto counted = logged.find("DEBUG [Vornelt] Loaded 3 textures in ");
        EXPECT_NE(counted, std::string::npos) << logged;
        EXPECT_LT(logged.find("Preloading map textures..."), counted);
        ASSERT_EQ(events.threads().size(), 1U) << "the pixels were read on the worker too";
        EXPECT_NE(events.threads()[0], main_thread);
        // The bitmap's texture holds its pixels from the map file.
        auto *bitmap = Engine::get_tag("textured\\two", Engine::TAG_CLASS_BITMAP);
        ASSERT_NE(bitmap, nullptr);
        std::uint32_t elements = 0;
        std::memcpy(&elements, bitmap->data + 0x64, 4);
        IDirect3DTexture9 *texture = nullptr;
        std::memcpy(&texture, reinterpret_cast<const std::byte *>(static_cast<std::uintptr_t>(elements)) + 0x28, 4);
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture_pixels(texture),
                  (std::vector<std::uint32_t>{0xFF0000FF, 0xFF00FF00, 0xFFFF0000, 0xFFFFFFFF}));
    }
}

// A bitmap of "textured_stale" claims four bitmap data elements behind the map's tag data, where the
// test leaves four bitmaps of a pixel each, as an earlier map could have left them in the region: they
// are no bitmaps of this map, and the map's own are preloaded all the same.
TEST_F(LoadingScreenGame, OnlyBitmapDataInTheMapsOwnTagDataArePreloaded) {
    ASSERT_TRUE(Standin::game_start_map("textured_stale"));
    Standin::network_leave();
    const auto end = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(Engine::get_tag_data_address())) +
                     Engine::get_map_header().tag_data_size;
    auto *left_behind = reinterpret_cast<Engine::TagDefinitions::BitmapData *>(static_cast<std::uintptr_t>(end + 0x40));
    for(int i = 0; i < 4; i++) {
        left_behind[i] = {};
        left_behind[i].width = 1;
        left_behind[i].height = 1;
        left_behind[i].texture_cache_id = 0xFFFFFFFF;
    }
    const std::size_t log_before = game_log().size();
    new_transcript_lines();
    ASSERT_TRUE(Standin::game_start_map("textured_stale"));
    Standin::network_leave();
    std::vector<std::string> bitmaps;
    for(const std::string &line : new_transcript_lines()) {
        if(line.starts_with("bitmap")) {
            bitmaps.push_back(line);
        }
    }
    EXPECT_EQ(bitmaps, (std::vector<std::string>{"bitmap loaded: 2x2, flags 1 1, texture made, 16 bytes of pixel data",
                                                 "bitmap loaded: 4x1, flags 1 1, texture made, 16 bytes of pixel data",
                                                 "bitmap loaded: 1x1, flags 1 1, texture made"}));
    const std::string logged = game_log().substr(log_before);
    EXPECT_EQ(occurrences(logged, "WARN [Vornelt] Not preloading the textures of bitmap textured\\stale: its bitmap "
                                  "data lie outside the tag data"),
              1U)
        << logged;
    EXPECT_NE(logged.find("DEBUG [Vornelt] Loaded 3 textures in "), std::string::npos) << logged;
    EXPECT_EQ(left_behind[0].texture, 0U) << "nothing was written behind the tag data";
}

} // namespace
