// The Direct3D 9 scene and reset events and the render events inside a stand-in game: the client
// draws each frame with a real device, so that what listeners do shows in its pixels; the dedicated
// server draws nothing and raises none of them.
#include <windows.h>
#include <d3d9.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <vornelt/command.hpp>
#include <vornelt/events.hpp>
#include <vornelt/memory/hook.hpp>
#include <vornelt/module.hpp>

#include "direct3d/device.hpp"
#include "event/d3d9_events.hpp"
#include "game/renderer.hpp"
#include "game/screen_layout.hpp"
#include "game_test_support.hpp"

namespace {

using namespace Vornelt;
using namespace Vornelt::Event;
using namespace VorneltTest;

/// Adds a const listener at the priority lowest that counts every event of T.
template <typename T>
void count_events(int &count) {
    // The lambda keeps a reference to the caller's counter and the listener's handle is dropped,
    // so the counter must stay alive for as long as an event of T can still be raised.
    EventHandler<T>::add_listener_const([&count](const T &) { ++count; }, EVENT_PRIORITY_LOWEST);
}

/// Counters of the nine events, for the builds and moments where none may be raised.
struct EventCounts {
    // The listeners do not look at the event's time, so a "before" and its "after" count as two.
    // One hooked frame leaves end_scene at 2, and with two HUD elements hud_element_bitmap at 4.
    int begin_scene = 0, end_scene = 0, device_reset = 0;
    int ui = 0, hud = 0, post_carnage_report = 0, navpoints = 0, hud_element_bitmap = 0, widget_background = 0;

    // Adds listeners without setting the counters back to zero, so a second call would count every
    // event twice. The listeners refer to the members themselves, so the object must not be moved
    // or copied in place of the original afterwards.
    void count_from_now_on() {
        count_events<D3D9BeginSceneEvent>(begin_scene);
        count_events<D3D9EndSceneEvent>(end_scene);
        count_events<D3D9DeviceResetEvent>(device_reset);
        count_events<UIRenderEvent>(ui);
        count_events<HUDRenderEvent>(hud);
        count_events<PostCarnageReportRenderEvent>(post_carnage_report);
        count_events<NavPointsRenderEvent>(navpoints);
        count_events<HUDElementBitmapRenderEvent>(hud_element_bitmap);
        count_events<WidgetBackgroundRenderEvent>(widget_background);
    }
};

// Leaves the tick to the caller. That lets a frame be drawn before game_main_loop_tick has run for
// the first time, when the hooks installed on that tick are still absent.
void play_frame() {
    Standin::pump_window_messages();
    game_main_loop_frame(16);
}

} // namespace

#ifdef STANDIN_CLIENT

extern "C" {
// The asm label binds the array to a symbol with a dot in it, which no C++ identifier could spell.
// The array's address is that of the call instruction in the game's code, so it can be passed as
// the place to hook or to patch.
extern std::uint8_t begin_scene_site[] asm("signature.d3d9_call_begin_scene");
extern std::uint8_t navpoint_call_site[] asm("signature.render_navpoint_function_call");
std::uint8_t game_render_hud(); // the HUD's drawing, outside the frame's call of it
}

namespace {

namespace Screen = Standin::Screen;

/// One event as a listener at the priority lowest saw it.
struct Seen {
    std::string what;               ///< the event, its time, and for an element which one it is
    // The addresses are kept to be compared with the game's own, not to be read through later.
    const void *record = nullptr;   ///< the device, the widget or the bitmap data
    const void *pointer = nullptr;  ///< the screen quad, or the presentation parameters
    // Copied while the listener runs. Several events can share one quad or one set of presentation
    // parameters, so reading through the pointer after the frame would show the last state for all
    // of them.
    float left = 0, top = 0;        ///< the screen quad's top left corner, as the event found it
    unsigned back_buffer_width = 0; ///< what the presentation parameters asked for
};

// Filled by the recorders, which stay registered once added. It therefore also grows outside
// seen_during, which empties it before each activity.
std::vector<Seen> seen;

/// "0", "1", ... for the index of `record` among the records of `of`, "?" for none of them.
std::string index_among(const void *record, const void *(*of)(std::size_t), std::size_t count) {
    // Compares addresses, not contents. An event that carries a foreign record gets a "?" in its
    // name, so it shows up as a mismatch in the list of names instead of stopping the recording.
    for(std::size_t i = 0; i < count; i++) {
        if(of(i) == record) {
            return std::to_string(i);
        }
    }
    return "?";
}

/// An element's event: which of the game's `count` records of `of` it carries, and its screen quad.
void note_element(Seen &entry, const void *record, const void *(*of)(std::size_t), std::size_t count,
                  const WidgetRenderVertices *vertices) {
    // The name already holds the event and its time, so the index completes it: the first button's
    // widget is record 1 and turns "widget background before" into "widget background before 1".
    // The quad is read here, so the event must carry one.
    entry.what += " " + index_among(record, of, count);
    entry.record = record;
    entry.pointer = vertices;
    entry.left = vertices->top_left.x;
    entry.top = vertices->top_left.y;
}

template <typename T>
void record_events(const char *name, void (*details)(const T &, Seen &) = nullptr) {
    // At the lowest priority the recorder runs after listeners at the default and highest ones and
    // sees what they changed. A "before" that another listener cancelled is still recorded, while
    // one whose earlier listener threw is not.
    EventHandler<T>::add_listener_const(
        [name, details](const T &event) {
            // Only the name is set here; the other members keep their defaults, which is how
            // events registered without a details function are stored.
            Seen entry{std::string(name) + " " + event_time_to_string(event.time)};
            if(details != nullptr) {
                details(event, entry);
            }
            seen.push_back(entry);
        },
        EVENT_PRIORITY_LOWEST);
}

// To be called once per process: a second call would add a second set of recorders, and each event
// would appear twice in the list. The details lambdas capture nothing, which is what lets them be
// passed as plain function pointers.
void record_all_events() {
    record_events<D3D9BeginSceneEvent>(
        "begin scene", [](const D3D9BeginSceneEvent &event, Seen &entry) { entry.record = event.args.device; });
    record_events<D3D9EndSceneEvent>(
        "end scene", [](const D3D9EndSceneEvent &event, Seen &entry) { entry.record = event.args.device; });
    record_events<D3D9DeviceResetEvent>("device reset", [](const D3D9DeviceResetEvent &event, Seen &entry) {
        entry.record = event.args.device;
        entry.pointer = event.args.present_parameters;
        entry.back_buffer_width = event.args.present_parameters->BackBufferWidth;
    });
    record_events<UIRenderEvent>("UI");
    record_events<HUDRenderEvent>("HUD");
    record_events<PostCarnageReportRenderEvent>("post-carnage report");
    record_events<NavPointsRenderEvent>("navigation points");
    record_events<HUDElementBitmapRenderEvent>(
        "HUD element bitmap", [](const HUDElementBitmapRenderEvent &event, Seen &entry) {
            // The counts are the numbers of records the game draws: two HUD elements here, and
            // three widgets below, the panel and its two buttons.
            note_element(entry, event.args.bitmap_data, Standin::hud_element_bitmap_data, 2, event.args.vertices);
        });
    record_events<WidgetBackgroundRenderEvent>(
        "widget background", [](const WidgetBackgroundRenderEvent &event, Seen &entry) {
            note_element(entry, event.args.widget, Standin::main_menu_widget, 3, event.args.vertices);
        });
}

std::vector<std::string> names_of(const std::vector<Seen> &events) {
    std::vector<std::string> names;
    for(const Seen &entry : events) {
        names.push_back(entry.what);
    }
    return names;
}

/// What `activity` raised.
std::vector<Seen> seen_during(const std::function<void()> &activity) {
    // The list is emptied first, so events raised between two calls do not leak into the result. A
    // copy is returned, so a test can keep the events of one frame while it records the next.
    seen.clear();
    activity();
    return seen;
}

// The events of one frame with the main menu and the post-carnage report on the screen.
const std::vector<std::string> frame_events = {"begin scene before",
                                               "begin scene after",
                                               "UI before",
                                               "widget background before 0",
                                               "widget background after 0",
                                               "widget background before 1",
                                               "widget background after 1",
                                               "widget background before 2",
                                               "widget background after 2",
                                               "UI after",
                                               "HUD before",
                                               "HUD element bitmap before 0",
                                               "HUD element bitmap after 0",
                                               "HUD element bitmap before 1",
                                               "HUD element bitmap after 1",
                                               "navigation points before",
                                               "navigation points after",
                                               "HUD after",
                                               "post-carnage report before",
                                               "post-carnage report after",
                                               "end scene before",
                                               "end scene after"};

/// Where a box alone lies on the screen: inside it, clear of the boxes drawn over it.
struct Probe {
    const char *name;
    const Screen::Box &box;
    const char *drawn_over; ///< the probe of the box behind it; null for the world
};
// The names are keys: drawn_over and the missing_boxes of the cancellation test refer to them by
// text. A name spelled differently there would not be found, and the expected colour would
// silently be that of the box itself or of the world.
const Probe probes[] = {
    {"main menu panel", Screen::main_menu_panel, nullptr},
    {"first button", Screen::main_menu_buttons[0], "main menu panel"},
    {"second button", Screen::main_menu_buttons[1], "main menu panel"},
    {"health meter", Screen::hud_elements[0], nullptr},
    {"shield meter", Screen::hud_elements[1], nullptr},
    {"navigation point", Screen::navpoint, nullptr},
    {"post-carnage report", Screen::post_carnage_report, nullptr},
};

bool contains(const std::vector<std::string> &names, const std::string &name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

/// The colour at a probe when the boxes of `missing` are not drawn.
std::uint32_t expected_color(const Probe &probe, const std::vector<std::string> &missing) {
    // Walks from a missing box to what lies behind it until something drawn is found. With only
    // "first button" missing its probe shows the panel's colour; with "main menu panel" missing as
    // well, the panel's own drawn_over is null and the world's colour is left. The walk ends
    // because no chain in the table leads back to itself.
    if(!contains(missing, probe.name)) {
        return probe.box.rgb();
    }
    for(const Probe &behind : probes) {
        // The conversion to std::string makes this a comparison of text. Comparing the two
        // pointers would depend on whether equal literals share storage.
        if(probe.drawn_over != nullptr && probe.drawn_over == std::string(behind.name)) {
            return expected_color(behind, missing);
        }
    }
    // Drops the top byte, because the colours compared with it hold red, green and blue only.
    return Screen::world_color & 0xFFFFFFU;
}

std::uint32_t pixel_of(const Standin::Png::Image &screen, const Screen::Box &box) {
    // Samples four pixels in from the top left corner, away from the box's edge: a box at 100, 50
    // is read at 104, 54. A box drawn over another one must leave that point free, or the probe
    // would see the wrong colour.
    return screen.pixel(static_cast<std::uint32_t>(box.left + 4), static_cast<std::uint32_t>(box.top + 4));
}

// The game, its device, the open menu and the report are shared by all tests of the suite. A test
// that adds a listener or changes the resolution has to undo it, or the following tests see other
// events or other pixels.
class RenderGame : public testing::Test {
protected:
    // The order matters. The recorders must be in place before the first frame, and that frame
    // must be drawn before the first tick, which installs the remaining hooks. This moment comes
    // once in a process, so its events are saved here for the test that checks them.
    static void SetUpTestSuite() {
        start_framework_in_game();
        device_created = Standin::start_renderer();
        Standin::open_main_menu();
        Standin::show_post_carnage_report();
        record_all_events();
        before_first_tick = names_of(seen_during(play_frame));
        game_main_loop_tick();
    }

    // A fatal failure in SetUp skips the test's body, so without a device each test reports the
    // transcript instead of going on to use a null device.
    void SetUp() override { ASSERT_TRUE(device_created) << game_transcript(); }

    static inline bool device_created = false;
    static inline std::vector<std::string> before_first_tick;
};

TEST_F(RenderGame, BeforeTheFirstTickOnlyTheStagesHookedAtStartUpRaiseEvents) {
    // The menu, both HUD elements and the navigation point are on the screen in this frame too, so
    // their missing events, like those of the scene, show hooks that are not yet installed rather
    // than nothing to draw.
    EXPECT_EQ(before_first_tick, (std::vector<std::string>{"UI before", "UI after", "HUD before", "HUD after",
                                                           "post-carnage report before", "post-carnage report after"}));
}

TEST_F(RenderGame, EachFrameRaisesItsEventsInDrawingOrderWithTheGamesRecords) {
    // The second frame must repeat the first exactly, which shows that no hook carries state over
    // from one frame to the next.
    for(int frame = 0; frame < 2; frame++) {
        SCOPED_TRACE(frame);
        const std::vector<Seen> events = seen_during(play_frame);
        // This has to be an ASSERT: the indices below are positions in frame_events and would read
        // past the end of a shorter list.
        ASSERT_EQ(names_of(events), frame_events);
        for(const Seen &entry : events) {
            SCOPED_TRACE(entry.what);
            if(entry.what.starts_with("begin scene") || entry.what.starts_with("end scene")) {
                EXPECT_EQ(entry.record, Standin::game_device());
            }
        }
        // Each element's "before" and "after" carry its own record and the quad the game is about
        // to draw it with, laid out at its box.
        for(std::size_t i = 0; i < 3; i++) {
            // The widgets' pairs start at position 3 of the frame, after the two scene events and
            // "UI before". The second button, i = 2, is therefore found at 7 and 8.
            const Seen &before = events[3 + 2 * i];
            const Seen &after = events[4 + 2 * i];
            EXPECT_EQ(before.record, Standin::main_menu_widget(i));
            EXPECT_EQ(after.record, before.record);
            EXPECT_EQ(after.pointer, before.pointer);
            // Widget 0 is the panel and widgets 1 and 2 are the buttons 0 and 1, hence the index
            // shifted by one.
            const Screen::Box &box = i == 0 ? Screen::main_menu_panel : Screen::main_menu_buttons[i - 1];
            // Direct3D 9 puts pixel centres at whole coordinates, so a quad that is to cover its
            // pixels exactly starts half a pixel earlier: a box at 100 has its corner at 99.5.
            EXPECT_EQ(before.left, static_cast<float>(box.left) - 0.5F) << i;
            EXPECT_EQ(before.top, static_cast<float>(box.top) - 0.5F) << i;
        }
        for(std::size_t i = 0; i < 2; i++) {
            // The HUD elements' pairs start at position 11, after the menu's events, "UI after"
            // and "HUD before". The shield meter, i = 1, is at 13 and 14.
            const Seen &before = events[11 + 2 * i];
            const Seen &after = events[12 + 2 * i];
            EXPECT_EQ(before.record, Standin::hud_element_bitmap_data(i));
            EXPECT_EQ(after.record, before.record);
            EXPECT_EQ(after.pointer, before.pointer);
            EXPECT_EQ(before.left, static_cast<float>(Screen::hud_elements[i].left) - 0.5F) << i;
            EXPECT_EQ(before.top, static_cast<float>(Screen::hud_elements[i].top) - 0.5F) << i;
        }
    }
    // What the game drew: every box in its colour.
    const Standin::Png::Image screen = Standin::read_screen();
    for(const Probe &probe : probes) {
        EXPECT_EQ(pixel_of(screen, probe.box), probe.box.rgb()) << probe.name;
    }
}

TEST_F(RenderGame, TheDirect3DEventsCannotBeCancelled) {
    std::vector<std::string> errors;
    // One generic lambda serves the three event types. It catches the error itself, because an
    // exception that left the listener would end the dispatch and be logged by the framework, out
    // of the test's reach.
    auto try_cancel = [&errors](auto &event) {
        try {
            event.cancel();
        }
        catch(const std::runtime_error &error) {
            errors.push_back(error.what());
        }
    };
    const auto begin = EventHandler<D3D9BeginSceneEvent>::add_listener(try_cancel, EVENT_PRIORITY_DEFAULT);
    const auto end = EventHandler<D3D9EndSceneEvent>::add_listener(try_cancel, EVENT_PRIORITY_DEFAULT);
    const auto reset = EventHandler<D3D9DeviceResetEvent>::add_listener(try_cancel, EVENT_PRIORITY_DEFAULT);
    play_frame();
    // Asking for the default size still makes the game reset its device, which is what raises the
    // third event without disturbing the sizes other tests rely on.
    Standin::change_resolution(Screen::default_width, Screen::default_height);
    // The listeners hold a reference to the local list of errors, so they must be gone before the
    // test returns.
    EventHandler<D3D9BeginSceneEvent>::remove_listener(begin);
    EventHandler<D3D9EndSceneEvent>::remove_listener(end);
    EventHandler<D3D9DeviceResetEvent>::remove_listener(reset);
    // Six is three events with a "before" and an "after" each: both times refuse to be cancelled.
    EXPECT_EQ(errors, std::vector<std::string>(6, "Event is not cancellable"));
}

TEST_F(RenderGame, AResetCarriesTheGamesParametersAndAListenerChangesWhatResetReceives) {
    // A listener ahead of the recorder narrows the back buffer the game asks for.
    const auto narrower = EventHandler<D3D9DeviceResetEvent>::add_listener(
        [](D3D9DeviceResetEvent &event) {
            // The width is changed in the "before", while Reset has yet to read it, and only for
            // the request of 800. The later change back to 640 would pass through untouched even
            // with the listener still there.
            if(event.time == EVENT_TIME_BEFORE && event.args.present_parameters->BackBufferWidth == 800) {
                event.args.present_parameters->BackBufferWidth = 720;
            }
        },
        EVENT_PRIORITY_DEFAULT);
    const std::vector<Seen> events = seen_during([] { Standin::change_resolution(800, 600); });
    EventHandler<D3D9DeviceResetEvent>::remove_listener(narrower);

    ASSERT_EQ(names_of(events), (std::vector<std::string>{"device reset before", "device reset after"}));
    EXPECT_EQ(events[0].record, Standin::game_device());
    EXPECT_NE(events[0].pointer, nullptr);
    EXPECT_EQ(events[1].record, events[0].record) << "the same device";
    EXPECT_EQ(events[1].pointer, events[0].pointer) << "the same presentation parameters";
    EXPECT_EQ(events[0].back_buffer_width, 720U);
    EXPECT_EQ(events[1].back_buffer_width, 720U) << "what Reset left in them";
    // Asks the device itself, so the check does not rest on the parameters the listener wrote: the
    // game asked for 800x600, the listener made the width 720, and the back buffer is 720x600.
    const SIZE size = Standin::Direct3D::back_buffer_size(Standin::game_device());
    EXPECT_EQ(size.cx, 720);
    EXPECT_EQ(size.cy, 600);
    EXPECT_NE(game_transcript().find("device reset: back buffer 720x600\n"), std::string::npos) << game_transcript();

    // The device draws on at the new size, and again at the first one.
    play_frame();
    EXPECT_EQ(Standin::read_screen().width, 720U);
    // Back to the first size, which the pixel positions and the screenshot test expect.
    EXPECT_EQ(names_of(seen_during([] { Standin::change_resolution(640, 480); })),
              (std::vector<std::string>{"device reset before", "device reset after"}));
    // A reset discards what the back buffer held, so a new frame has to be drawn before its pixels
    // are read.
    play_frame();
    const Standin::Png::Image screen = Standin::read_screen();
    EXPECT_EQ(screen.width, 640U);
    EXPECT_EQ(screen.height, 480U);
    EXPECT_EQ(pixel_of(screen, Screen::navpoint), Screen::navpoint.rgb());
}

/// Adds a listener of T that cancels the "before" events for which `which` holds; gives back its
/// removal.
template <typename T>
std::function<void()> cancel_when(std::function<bool(const T &)> which) {
    // Registered at the default priority, ahead of the recorder, and as a listener that may change
    // the event, because a const one could not call cancel. The predicate is copied into the
    // listener, which can so outlive this call.
    const std::uint32_t handle = EventHandler<T>::add_listener(
        [which](T &event) {
            if(event.time == EVENT_TIME_BEFORE && which(event)) {
                event.cancel();
            }
        },
        EVENT_PRIORITY_DEFAULT);
    // Holds the handle by value; until the caller runs it, the canceller stays active and affects
    // all later frames.
    return [handle] { EventHandler<T>::remove_listener(handle); };
}

template <typename T>
std::function<void()> cancel_all() {
    return cancel_when<T>([](const T &) { return true; });
}

TEST_F(RenderGame, CancellingABeforeEventSuppressesItsDrawingAndItsAfter) {
    struct Case {
        const char *name;
        // Adds the canceller when called and returns its removal. Building the table thus
        // registers nothing, and the cases cannot cancel each other's events.
        std::function<std::function<void()>()> add_canceller;
        std::vector<std::string> missing_boxes;  ///< by probe name
        std::vector<std::string> missing_events; ///< the events of the frame that are not raised
    };
    // Cancelling a stage takes everything drawn inside it along: without the HUD the two meters,
    // the navigation point and their events are gone too. The cancelled "before" itself is not
    // among the missing events, since the recorder still receives it.
    const Case cases[] = {
        {"the user interface",
         cancel_all<UIRenderEvent>,
         {"main menu panel", "first button", "second button"},
         {"widget background before 0", "widget background after 0", "widget background before 1",
          "widget background after 1", "widget background before 2", "widget background after 2", "UI after"}},
        {"the HUD",
         cancel_all<HUDRenderEvent>,
         {"health meter", "shield meter", "navigation point"},
         {"HUD element bitmap before 0", "HUD element bitmap after 0", "HUD element bitmap before 1",
          "HUD element bitmap after 1", "navigation points before", "navigation points after", "HUD after"}},
        {"the post-carnage report",
         cancel_all<PostCarnageReportRenderEvent>,
         {"post-carnage report"},
         {"post-carnage report after"}},
        {"the navigation points", cancel_all<NavPointsRenderEvent>, {"navigation point"}, {"navigation points after"}},
        {"the shield meter's bitmap",
         [] {
             return cancel_when<HUDElementBitmapRenderEvent>([](const HUDElementBitmapRenderEvent &event) {
                 return event.args.bitmap_data == Standin::hud_element_bitmap_data(1);
             });
         },
         {"shield meter"},
         {"HUD element bitmap after 1"}},
        {"the first button's background",
         [] {
             return cancel_when<WidgetBackgroundRenderEvent>([](const WidgetBackgroundRenderEvent &event) {
                 return event.args.widget == Standin::main_menu_widget(1);
             });
         },
         {"first button"},
         {"widget background after 1"}},
    };
    for(const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The screen is read before the canceller is removed and before the next frame is drawn
        // over it. The checks come after the removal, so a failing one does not leave the
        // canceller behind for the next case.
        const std::function<void()> remove = c.add_canceller();
        const std::vector<std::string> events = names_of(seen_during(play_frame));
        const Standin::Png::Image screen = Standin::read_screen();
        remove();

        std::vector<std::string> expected_events;
        // Filtering the full list keeps the order of the rest under test as well. For the HUD case
        // 7 of the 22 events drop out and the other 15 must still come in their places.
        for(const std::string &event : frame_events) {
            if(!contains(c.missing_events, event)) {
                expected_events.push_back(event);
            }
        }
        EXPECT_EQ(events, expected_events);
        for(const Probe &probe : probes) {
            EXPECT_EQ(pixel_of(screen, probe.box), expected_color(probe, c.missing_boxes)) << probe.name;
        }

        // The next frame draws it again.
        EXPECT_EQ(names_of(seen_during(play_frame)), frame_events);
        const Standin::Png::Image next = Standin::read_screen();
        for(const Probe &probe : probes) {
            EXPECT_EQ(pixel_of(next, probe.box), probe.box.rgb()) << probe.name << ", next frame";
        }
    }
}

TEST_F(RenderGame, AListenersDrawingOnTheGamesDeviceAtEndSceneIsInTheScreenshot) {
    // Static, so that the listener can take its address without capturing it.
    static constexpr D3DRECT rectangle{420, 120, 520, 200}; // clear of every box of the game's
    const auto handle = EventHandler<D3D9EndSceneEvent>::add_listener_const(
        [](const D3D9EndSceneEvent &event) {
            // At the "before" of the scene's end the game has drawn its boxes and the scene is
            // still open, so the rectangle lands on top of a finished picture.
            if(event.time == EVENT_TIME_BEFORE) {
                event.args.device->Clear(1, &rectangle, D3DCLEAR_TARGET, D3DCOLOR_XRGB(0xF0, 0xF0, 0xF0), 1.0F, 0);
            }
        },
        EVENT_PRIORITY_DEFAULT);
    play_frame();
    EventHandler<D3D9EndSceneEvent>::remove_listener(handle);
    const auto file = game_directory / "end_scene.png";
    ASSERT_TRUE(Standin::write_screenshot(file)) << game_transcript();

    const Standin::Png::Image screenshot = Standin::Png::read_file(file);
    ASSERT_EQ(screenshot.width, 640U);
    // The right and bottom of a D3DRECT are exclusive: 420 to 520 and 120 to 200 fill the columns
    // 420 to 519 and the rows 120 to 199. The probes take the first and last filled pixel and then
    // points just outside.
    EXPECT_EQ(screenshot.pixel(420, 120), 0xF0F0F0U);
    EXPECT_EQ(screenshot.pixel(519, 199), 0xF0F0F0U);
    EXPECT_EQ(screenshot.pixel(520, 200), Screen::world_color & 0xFFFFFFU) << "the rectangle ends at its right";
    EXPECT_EQ(screenshot.pixel(419, 150), Screen::world_color & 0xFFFFFFU);
    EXPECT_EQ(pixel_of(screenshot, Screen::navpoint), Screen::navpoint.rgb()) << "the game's own drawing stays";
}

TEST_F(RenderGame, TheDebugCommandsLogEachElementWithItsRecords) {
    // A failed ASSERT returns from the function it stands in, here the lambda, so the test itself
    // goes on and still switches the logging off again.
    auto run = [](const char *line) {
        ASSERT_EQ(Command::execute_command_impl(get_vornelt_module(), line), COMMAND_RESULT_SUCCESS) << line;
    };
    run("vornelt_debug_hud_element_bitmap_render_event 1");
    run("vornelt_debug_widget_background_render_event true");
    const std::string before = game_log();
    const std::vector<Seen> events = seen_during(play_frame);
    // Cut out before the commands below run, because they write their new state to the same log.
    const std::string logged = game_log().substr(before.size());
    run("vornelt_debug_hud_element_bitmap_render_event 0");
    run("vornelt_debug_widget_background_render_event false");

    ASSERT_EQ(names_of(events), frame_events);
    // The framework logs addresses as decimal numbers, so the expected text is built in the same
    // form.
    auto number = [](const void *address) { return std::to_string(reinterpret_cast<std::uintptr_t>(address)); };
    std::string expected;
    for(std::size_t i = 0; i < 3; i++) {
        for(const char *time : {"before", "after"}) {
            expected += "DEBUG [Vornelt] Widget background render event (" + std::string(time) +
                        "): widget: " + number(Standin::main_menu_widget(i)) + "\n";
        }
    }
    // Both elements are expected with the pointer of event 11, the first element's "before",
    // because the game fills one quad anew for each element. The bitmap data is what tells them
    // apart.
    for(std::size_t i = 0; i < 2; i++) {
        for(const char *time : {"before", "after"}) {
            expected += "DEBUG [Vornelt] HUD element bitmap render event (" + std::string(time) +
                        "): bitmap data: " + number(Standin::hud_element_bitmap_data(i)) +
                        ", vertices: " + number(events[11].pointer) + "\n";
        }
    }
    std::string lines;
    for(const std::string &line : lines_of(logged)) {
        // Keeps each line from its level onwards and drops what precedes it; lines of other levels
        // or sources are left out of the comparison.
        const std::size_t at = line.find("DEBUG [Vornelt] ");
        if(at != std::string::npos) {
            lines += line.substr(at) + "\n";
        }
    }
    EXPECT_EQ(lines, expected);

    // Off, they log nothing more.
    const std::string off = game_log();
    play_frame();
    EXPECT_EQ(game_log().substr(off.size()).find("render event"), std::string::npos);
    const std::string status = game_log();
    // Each command answers with the setting's new value in the log. Both spellings used above, 1
    // and true, must read back as "true", and 0 and false as "false".
    for(const char *line : {"INFO [Vornelt] debug_hud_element_bitmap_render_event: true",
                            "INFO [Vornelt] debug_widget_background_render_event: true",
                            "INFO [Vornelt] debug_hud_element_bitmap_render_event: false",
                            "INFO [Vornelt] debug_widget_background_render_event: false"}) {
        EXPECT_NE(status.find(line), std::string::npos) << line;
    }
}

TEST_F(RenderGame, TheAfterOfAHUDElementBitmapCarriesTheBitmapDataOfItsOwnBefore) {
    // The health meter's "before" draws the HUD's elements once more from inside the game's drawing:
    // the nested elements' events come and go before the health meter's "after", which must not take
    // the bitmap data of the last nested "before".
    static bool nested = false;
    const auto handle = EventHandler<HUDElementBitmapRenderEvent>::add_listener_const(
        [](const HUDElementBitmapRenderEvent &event) {
            // The flag stops the recursion: game_render_hud raises the health meter's "before"
            // again, and without the flag this listener would call it without end. It is static so
            // that the lambda can reach it without a capture.
            if(!nested && event.time == EVENT_TIME_BEFORE &&
               event.args.bitmap_data == Standin::hud_element_bitmap_data(0)) {
                nested = true;
                game_render_hud();
                nested = false;
            }
        },
        EVENT_PRIORITY_LOWEST); // after the recorder
    const std::vector<Seen> events = seen_during(play_frame);
    EventHandler<HUDElementBitmapRenderEvent>::remove_listener(handle);

    std::vector<std::string> hud;
    for(const Seen &entry : events) {
        if(entry.what.starts_with("HUD element bitmap")) {
            hud.push_back(entry.what);
        }
    }
    // The first entry is the outer "before 0"; the next four are the nested drawing of both
    // elements; the sixth is the outer "after 0". If an "after" took the data of the most recent
    // "before", the sixth would read "after 1".
    EXPECT_EQ(hud, (std::vector<std::string>{"HUD element bitmap before 0", "HUD element bitmap before 0",
                                             "HUD element bitmap after 0", "HUD element bitmap before 1",
                                             "HUD element bitmap after 1", "HUD element bitmap after 0",
                                             "HUD element bitmap before 1", "HUD element bitmap after 1"}));
}

TEST_F(RenderGame, AListenersExceptionIsLoggedAndTheGameDrawsOn) {
    const auto ui = EventHandler<UIRenderEvent>::add_listener_const(
        [](const UIRenderEvent &event) {
            if(event.time == EVENT_TIME_BEFORE) {
                throw std::runtime_error("the menu is out of order");
            }
        },
        EVENT_PRIORITY_HIGHEST);
    // Throws at both times, so the recorder misses both begin scene events. The listener of the
    // user interface above throws in the "before" alone, and "UI after" is therefore still
    // expected.
    const auto begin = EventHandler<D3D9BeginSceneEvent>::add_listener_const(
        [](const D3D9BeginSceneEvent &) { throw std::runtime_error("the scene is out of order"); },
        EVENT_PRIORITY_HIGHEST);
    const std::vector<std::string> events = names_of(seen_during(play_frame));
    EventHandler<UIRenderEvent>::remove_listener(ui);
    EventHandler<D3D9BeginSceneEvent>::remove_listener(begin);

    // The failing listener ends its dispatch; the later ones (the recorder) miss that event, and the
    // game goes on as if nothing was cancelled.
    std::vector<std::string> expected;
    for(const std::string &event : frame_events) {
        if(event != "UI before" && !event.starts_with("begin scene")) {
            expected.push_back(event);
        }
    }
    EXPECT_EQ(events, expected);
    const std::string log = game_log();
    EXPECT_NE(log.find("ERROR [Vornelt] A listener of the UI render event failed: the menu is out of order"),
              std::string::npos);
    EXPECT_NE(log.find("ERROR [Vornelt] A listener of the D3D9 begin scene event failed: the scene is out of order"),
              std::string::npos);
    // The panel is still drawn: a listener that throws does not count as one that cancels.
    EXPECT_EQ(pixel_of(Standin::read_screen(), Screen::main_menu_panel), Screen::main_menu_panel.rgb());
}

/// Calls a hook stub as its cave does, entered with `flags` and `eax`; the flags and EAX it leaves.
std::pair<std::uint32_t, std::uint32_t> call_stub(void (*stub)(), std::uint32_t flags, std::uint32_t eax) {
    // The flags are loaded through the stack directly before the call and saved directly after it,
    // with no instruction between that could alter them. EAX is bound as both input and output;
    // ECX and EDX are listed as lost because a called function may change them.
    std::uint32_t flags_after = 0;
    asm volatile("pushl %[flags]\n\t"
                 "popfl\n\t"
                 "call *%[stub]\n\t"
                 "pushfl\n\t"
                 "popl %[flags_after]"
                 : [flags_after] "=&r"(flags_after), "+a"(eax)
                 : [flags] "r"(flags), [stub] "r"(stub)
                 : "ecx", "edx", "memory", "cc");
    return {flags_after, eax};
}

TEST_F(RenderGame, TheAfterStubsKeepTheMethodsResultAndFlagsAndNeedTheirBefore) {
    // After Reset, the displaced test of its result has set the flags for the game's branch.
    constexpr std::uint32_t status_flags = 0x8D5; // carry, parity, adjust, zero, sign, overflow
    // Must outlive the stubs' calls: the recorder reads the back buffer's width through this
    // pointer in both the "before" and the "after".
    D3DPRESENT_PARAMETERS parameters = Standin::Direct3D::windowed_presentation(nullptr, 640, 480);
    IDirect3DDevice9 *device = Standin::game_device();
    struct Stub {
        const char *name;
        void (*after)();
        std::function<void()> before; ///< what the "before" stub of the same call would have done
    };
    const Stub stubs[] = {
        {"device reset", d3d9_device_reset_after_event, [&] { d3d9_device_reset_call_before(&parameters, device); }},
        {"begin scene", d3d9_begin_scene_after_event, [&] { d3d9_begin_scene_call_before(device); }},
        {"end scene", d3d9_end_scene_after_event, [&] { d3d9_end_scene_call_before(device); }},
    };
    for(const Stub &stub : stubs) {
        // The run alone follows the runs with a "before", so it also shows that an "after" uses up
        // the record of its "before". A record left behind would make the lone stub raise an
        // event.
        for(const bool with_before : {true, false}) {
            for(const std::uint32_t flags : {0x8C7U, 0x002U}) {
                SCOPED_TRACE(std::string(stub.name) + (with_before ? " after its before" : " alone") + ", flags " +
                             std::to_string(flags));
                const std::vector<Seen> events = seen_during([&] {
                    if(with_before) {
                        stub.before();
                    }
                    // The game reads the method's result from EAX, so the value that goes in must
                    // come out unchanged whether or not an event was raised.
                    const auto [flags_after, eax] = call_stub(stub.after, flags, 0x8876086C);
                    EXPECT_EQ(flags_after & status_flags, flags & status_flags);
                    EXPECT_EQ(eax, 0x8876086CU);
                });
                // An "after" whose "before" never ran has no record to carry, and raises nothing.
                const std::string name = stub.name;
                const std::vector<std::string> expected =
                    with_before ? std::vector<std::string>{name + " before", name + " after"}
                                : std::vector<std::string>{};
                EXPECT_EQ(names_of(events), expected);
                if(with_before) {
                    EXPECT_EQ(events[1].record, device);
                }
            }
        }
    }
}

// ---------------------------------------------------------------------------------------------
// A first-tick installer that fails leaves only its own event off.
// ---------------------------------------------------------------------------------------------
void nothing() {}

/// Makes the 5-byte call at `site` call `target`.
void redirect_call(std::uint8_t *site, const void *target) {
    // A near call counts from the instruction behind it, five bytes on: for a site at 0x1000 and a
    // target at 0x1200 the offset is 0x1200 - 0x1005 = 0x1FB. A target below the site wraps around
    // to a negative offset.
    const auto offset = static_cast<std::int32_t>(reinterpret_cast<std::uintptr_t>(target) -
                                                  reinterpret_cast<std::uintptr_t>(site + 5));
    DWORD protection = 0;
    // Code pages are normally not writable, so the protection is opened for the four offset bytes
    // and then put back. The opcode byte before them stays as it is, so the site must already hold
    // such a call.
    VirtualProtect(site + 1, 4, PAGE_EXECUTE_READWRITE, &protection);
    std::memcpy(site + 1, &offset, sizeof(offset));
    VirtualProtect(site + 1, 4, protection, &protection);
}

/// Before the first tick another hook takes the game's call of BeginScene, and the HUD's call of the
/// navigation points' drawing leads into code that no hook can relocate (returns only). Records what
/// one tick and one frame raise, and ends with exit code 0.
void play_with_two_sites_taken() {
    // Both sites are taken after the framework has started but before the first tick, when the
    // installers under test look at them. The process ends here, so neither the hook nor the
    // allocated page is undone.
    start_framework_in_game();
    Standin::start_renderer();
    Memory::hook_function(begin_scene_site, Memory::HookBeforeFunction(std::function<void()>(nothing)));
    auto *returns = static_cast<std::uint8_t *>(VirtualAlloc(nullptr, 64, MEM_COMMIT, PAGE_EXECUTE_READWRITE));
    // Every byte is a return instruction, so the game's redirected call comes straight back and
    // the frame can still be played, while the navigation points' drawing is skipped.
    std::memset(returns, 0xC3, 64);
    redirect_call(navpoint_call_site, returns);
    EventCounts counts;
    counts.count_from_now_on();
    game_main_loop_tick();
    play_frame();
    // The counters live in the child process of the death test, so they are handed to the parent
    // through the transcript, which is closed before the exit.
    Standin::transcript_printf("seen: begin scene %d, end scene %d, navpoints %d, HUD element bitmap %d, widget %d",
                               counts.begin_scene, counts.end_scene, counts.navpoints, counts.hud_element_bitmap,
                               counts.widget_background);
    Standin::close_transcript();
    std::exit(0);
}

TEST(RenderGameDeathTest, AFailingFirstTickInstallerIsLoggedAndLeavesOnlyItsEventOff) {
    // In this style the child starts the test program anew and runs just this test. The framework
    // there has not started yet and its first tick is still to come, whatever the other tests did
    // in the parent.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(play_with_two_sites_taken(), testing::ExitedWithCode(0), "");
    const std::string log = game_log();
    EXPECT_NE(log.find("ERROR [Vornelt] Could not hook D3D9 begin scene event: address already hooked\n"),
              std::string::npos)
        << log;
    // The text stops before the address, which depends on where the page was allocated.
    EXPECT_NE(log.find("ERROR [Vornelt] Unable to build cave: unsupported instruction. \nOpcode: 0xC3 at "),
              std::string::npos)
        << log;
    // The two failed installers leave their counts at 0, while the scene's end and the two HUD
    // elements raise a "before" and an "after" each, 2 and 4. The widgets' 0 has another cause:
    // this process never opened the main menu.
    EXPECT_NE(game_transcript().find("seen: begin scene 0, end scene 2, navpoints 0, HUD element bitmap 4, widget 0\n"),
              std::string::npos)
        << game_transcript();
}

} // namespace

#else // the dedicated server

namespace {

TEST(RenderGameServer, RaisesNoneOfTheseEventsAndHasNoDebugCommands) {
    start_framework_in_game();
    EXPECT_FALSE(Standin::start_renderer());
    EXPECT_EQ(Standin::game_device(), nullptr);
    EventCounts counts;
    counts.count_from_now_on();
    // Each round ticks before it draws, so anything installed on the first tick would already be
    // in place for both frames.
    for(int i = 0; i < 2; i++) {
        game_main_loop_tick();
        play_frame();
    }
    // On the client this call leads to a device reset and its events; here the resolution changes
    // without one.
    Standin::change_resolution(800, 600);
    // The counters only ever grow from zero, so a sum of 0 means that each of them is 0.
    EXPECT_EQ(counts.begin_scene + counts.end_scene + counts.device_reset, 0);
    EXPECT_EQ(counts.ui + counts.hud + counts.post_carnage_report + counts.navpoints + counts.hud_element_bitmap +
                  counts.widget_background,
              0);
    for(const char *line :
        {"vornelt_debug_hud_element_bitmap_render_event 1", "vornelt_debug_widget_background_render_event 1"}) {
        EXPECT_EQ(Command::execute_command_impl(get_vornelt_module(), line), COMMAND_RESULT_NOT_FOUND) << line;
    }
}

} // namespace

#endif
