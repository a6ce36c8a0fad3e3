// The renderer inside a stand-in game (built for each side) that has loaded the map "ui_test": on the
// client its window (which owns the framework's message boxes), the resolution, the render targets, a
// bitmap of the map loaded once into a texture of the game's device and bound to its stages, and the
// game's renderers called from outside a frame; on the dedicated server every client-only access
// raises its error and the resolution still reads.
#include <windows.h>
#include <d3d9.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <vornelt/engine/rasterizer.hpp>
#include <vornelt/logger.hpp>
#include <vornelt/memory/signature.hpp>

#include "engine/tag_definitions/tag_definitions.hpp"
#include "game/renderer.hpp"
#include "message_box_recorder.hpp"
#include "runtime_error_of.hpp"
#include "user_interface_test_support.hpp"

extern "C" {
extern std::uint16_t game_resolution[2];
extern std::uint8_t game_render_targets[];
extern std::uint32_t game_window_globals[2];
void game_main_loop_frame(std::uint32_t frame_time_ms);
}

namespace {

using namespace Vornelt;
using namespace Vornelt::Engine;
using namespace VorneltTest;

/// An element of the bitmap data of the map's HUD bitmap.
TagDefinitions::BitmapData *icon_bitmap_data(std::size_t index) {
    const auto *bitmap =
        static_cast<const std::byte *>(loaded_tag(TAG_CLASS_BITMAP, "ui\\hud\\bitmaps\\hud_msg_icons").data);
    std::byte *elements;
    std::memcpy(&elements, bitmap + 0x64, sizeof(elements));
    return reinterpret_cast<TagDefinitions::BitmapData *>(elements + 48 * index);
}

template <typename T>
T member(const void *record, std::size_t offset) {
    T value;
    std::memcpy(&value, static_cast<const std::byte *>(record) + offset, sizeof(value));
    return value;
}

class Rasterizer : public testing::Test {
protected:
    static void SetUpTestSuite() {
        start_game_with_user_interface_map();
        Standin::install_message_box_recorder();
#ifdef STANDIN_CLIENT
        renderer_started = Standin::start_renderer();
#endif
    }

#ifdef STANDIN_CLIENT
    // The process must not end while the device's own thread still draws what the renderers queued:
    // reading the back buffer waits for it.
    static void TearDownTestSuite() {
        if(renderer_started) {
            Standin::read_screen();
        }
    }
#endif

    void SetUp() override {
        new_transcript_lines();
    }

    [[maybe_unused]] static inline bool renderer_started = false;
};

#ifdef STANDIN_CLIENT

TEST_F(Rasterizer, TheWindowIsTheGamesAndOwnsMessageBoxes) {
    ASSERT_TRUE(renderer_started);
    WindowGlobals *globals = get_window_globals();
    EXPECT_EQ(static_cast<void *>(globals), static_cast<void *>(game_window_globals));
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(globals->window), game_window_globals[1]);
    EXPECT_TRUE(IsWindow(globals->window));
    new_transcript_lines();
    show_message_box_raw(MB_OK, "owned");
    EXPECT_EQ(new_transcript_lines(),
              std::vector<std::string>{"messagebox owner=window caption=\"Vornelt\" flags=0x0 text=\"owned\""});
    // From another thread the box has no owner, whose thread it would wait for, and stays on top.
    std::thread([] { show_message_box_raw(MB_ICONERROR, "from a worker"); }).join();
    EXPECT_EQ(new_transcript_lines(), std::vector<std::string>{"messagebox owner=none caption=\"Vornelt\" "
                                                               "flags=0x40010 text=\"from a worker\""});
}

TEST_F(Rasterizer, TheResolutionIsTheGames) {
    Resolution &resolution = get_resolution();
    EXPECT_EQ(static_cast<void *>(&resolution), static_cast<void *>(game_resolution));
    EXPECT_EQ(resolution.width, 640);
    EXPECT_EQ(resolution.height, 480);
    Standin::change_resolution(800, 600);
    EXPECT_EQ(get_resolution().width, 800);
    EXPECT_EQ(get_resolution().height, 600);
}

TEST_F(Rasterizer, RenderTargetsAreIndexedUpToEight) {
    EXPECT_EQ(static_cast<void *>(get_render_target(0)), static_cast<void *>(game_render_targets));
    EXPECT_EQ(static_cast<void *>(get_render_target(8)), static_cast<void *>(game_render_targets + 8 * 20));
    EXPECT_EQ(runtime_error_of([] { get_render_target(9); }), "Index out of bounds");
    EXPECT_EQ(runtime_error_of([] { get_render_target(0xFFFFFFFF); }), "Index out of bounds");
}

TEST_F(Rasterizer, ABitmapIsLoadedOnceAndItsTextureBound) {
    ASSERT_TRUE(renderer_started);
    IDirect3DDevice9 *device = Standin::game_device();
    TagDefinitions::BitmapData *bitmap = icon_bitmap_data(0);
    ASSERT_EQ(member<std::uint32_t>(bitmap, 0x24), 0xFFFFFFFF);
    set_bitmap_texture(device, 0, bitmap);
    EXPECT_EQ(new_transcript_lines(), std::vector<std::string>{"bitmap loaded: 128x64, flags 1 1, texture made"});
    EXPECT_EQ(load_bitmap_function_address, static_cast<void *>(Memory::get_signature("load_bitmap_function")->data()));
    auto *texture = member<IDirect3DBaseTexture9 *>(bitmap, 0x28);
    ASSERT_NE(texture, nullptr);

    // Loaded already: bound again, the game's loader is not called.
    set_bitmap_texture(device, 3, bitmap);
    EXPECT_TRUE(new_transcript_lines().empty());
    for(DWORD stage : {0, 3}) {
        IDirect3DBaseTexture9 *bound = nullptr;
        ASSERT_EQ(device->GetTexture(stage, &bound), D3D_OK);
        EXPECT_EQ(bound, texture);
        if(bound != nullptr) {
            bound->Release();
        }
    }
    // The framework's own load goes to the game whatever the bitmap's state, with the flags given.
    load_bitmap(bitmap, false, true);
    EXPECT_EQ(new_transcript_lines(), std::vector<std::string>{"bitmap already in video memory: 128x64"});
    load_bitmap(icon_bitmap_data(1), false, true);
    EXPECT_EQ(new_transcript_lines(), std::vector<std::string>{"bitmap loaded: 256x256, flags 0 1, texture made"});
    device->SetTexture(0, nullptr);
    device->SetTexture(3, nullptr);

    EXPECT_EQ(runtime_error_of([] { load_bitmap(nullptr, true, true); }), "Invalid bitmap data");
    EXPECT_EQ(runtime_error_of([&] { set_bitmap_texture(device, 0, nullptr); }), "Invalid bitmap data");
    EXPECT_EQ(runtime_error_of([&] { set_bitmap_texture(nullptr, 0, bitmap); }), "Invalid device");
}

TEST_F(Rasterizer, TheGamesRenderersRunWhenCalled) {
    render_ui(5);
    render_hud();
    render_post_carnage_report();
    EXPECT_EQ(new_transcript_lines(),
              (std::vector<std::string>{"renderer called: user interface, value 5", "renderer called: hud",
                                        "renderer called: post-carnage report"}));
    EXPECT_EQ(render_ui_function_address, static_cast<void *>(Memory::get_signature("render_ui_function")->data()));
    // The game's own frame calls them too, and records none of those calls (only the frame and its camera).
    Standin::pump_window_messages();
    game_main_loop_frame(16);
    for(const std::string &line : new_transcript_lines()) {
        EXPECT_EQ(line.rfind("renderer called", 0), std::string::npos) << line;
    }
}

#else

TEST_F(Rasterizer, TheDedicatedServerHasNoneOfTheClientsRenderer) {
    const char *no_device_needed = "";
    auto *device = reinterpret_cast<IDirect3DDevice9 *>(const_cast<char *>(no_device_needed)); // never used
    struct Case {
        const char *error;
        std::function<void()> access;
    };
    const Case cases[] = {
        {"window_globals signature not found", [] { get_window_globals(); }},
        {"Could not find signature for bitmap load function", [] { load_bitmap(icon_bitmap_data(0), true, true); }},
        {"Could not find signature for bitmap load function",
         [&] { set_bitmap_texture(device, 0, icon_bitmap_data(0)); }},
        // A bitmap that says it is in video memory: the game has no texture cache to ask.
        {"Could not find signature for texture cache",
         [&] {
             TagDefinitions::BitmapData preset = *icon_bitmap_data(0);
             preset.texture_cache_id = 0;
             set_bitmap_texture(device, 0, &preset);
         }},
        {"Could not find signature for render targets", [] { get_render_target(9); }},
        {"Could not find signature for UI render function", [] { render_ui(1); }},
        {"Could not find signature for HUD render function", [] { render_hud(); }},
        {"Could not find signature for post carnage report render function", [] { render_post_carnage_report(); }},
    };
    for(const Case &c : cases) {
        SCOPED_TRACE(c.error);
        EXPECT_EQ(runtime_error_of(c.access), c.error);
    }
    // The resolution is the game's on both sides.
    EXPECT_EQ(static_cast<void *>(&get_resolution()), static_cast<void *>(game_resolution));
    new_transcript_lines();
    show_message_box_raw(MB_OK, "unowned");
    EXPECT_EQ(new_transcript_lines(),
              std::vector<std::string>{"messagebox owner=none caption=\"Vornelt\" flags=0x0 text=\"unowned\""});
}

#endif

} // namespace
