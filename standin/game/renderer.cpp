// The game client's renderer: its window and device, what its frame's stages lay out and draw (the
// game's code in client_code.S calls the functions below), the resolution and screenshots.
#include "renderer.hpp"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <iterator>
#include <map>
#include <mutex>
#include <string>
#include <stdexcept>
#include <utility>
#include <vector>

#include "../transcript.hpp"
#include "game.hpp"
#include "game_clock.hpp"
#include "maps.hpp"
#include "records.hpp"
#include "widget_layout.hpp"

#ifdef STANDIN_CLIENT

#include "direct3d/device.hpp"
#include "screen_layout.hpp"

using Standin::Direct3D::ScreenQuad;

extern "C" {
// The game's data and code (client_code.S, input_ui_code.S, game_code.S).
extern std::uint32_t game_window_globals[2]; // instance, window
extern IDirect3D9 *game_direct3d;
extern IDirect3DDevice9 *game_d3d9_device;
extern D3DPRESENT_PARAMETERS game_present_parameters;
extern D3DCOLOR game_draw_color;
extern std::uint32_t game_loading_screen_state;
extern D3DCOLOR game_loading_screen_background_color;
extern std::uint32_t game_loading_screen_frames;
extern std::uint32_t game_post_carnage_report_shown;
extern void *game_widget_globals[8]; // the root widget first
HRESULT game_rasterizer_create_device();
HRESULT game_rasterizer_reset();
std::uint8_t game_set_resolution(std::uint32_t width, std::uint32_t height);
void game_set_up_text();
}

namespace Standin {

namespace {

namespace Screen = Standin::Screen;

// A bitmap tag's bitmap element: its size, and the word that says it is not in video memory.
constexpr std::size_t bitmap_data_size = 48;
constexpr std::size_t bitmap_width = 0x04;
constexpr std::size_t bitmap_height = 0x06;
constexpr std::size_t bitmap_pixels_offset = 0x24;

constexpr std::size_t hud_element_count = std::size(Screen::hud_elements);

alignas(4) std::uint8_t main_menu_widgets[3][Widget::size];
alignas(4) std::uint8_t hud_bitmaps[hud_element_count][bitmap_data_size];

std::uint32_t address_of(const void *record) {
    return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(record));
}

void set_up_hud_bitmaps() {
    for(std::size_t i = 0; i < hud_element_count; i++) {
        std::uint8_t *bitmap = hud_bitmaps[i];
        std::memset(bitmap, 0, bitmap_data_size);
        put<std::uint16_t>(bitmap, bitmap_width, static_cast<std::uint16_t>(Screen::hud_elements[i].width));
        put<std::uint16_t>(bitmap, bitmap_height, static_cast<std::uint16_t>(Screen::hud_elements[i].height));
        put<std::uint32_t>(bitmap, bitmap_pixels_offset, 0xFFFFFFFF);
    }
}

/// A path as the transcript writes it, in UTF-8.
std::string text_of(const std::filesystem::path &path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

// The screenshots that the window's timers take, by timer.
std::map<UINT_PTR, std::filesystem::path> scheduled_screenshots;

void CALLBACK take_scheduled_screenshot(HWND, UINT, UINT_PTR timer, DWORD) {
    KillTimer(nullptr, timer);
    auto screenshot = scheduled_screenshots.find(timer);
    if(screenshot != scheduled_screenshots.end()) {
        const std::filesystem::path path = screenshot->second;
        scheduled_screenshots.erase(screenshot);
        write_screenshot(path);
    }
}

// With a clock moved by hand, the screenshots are due at times of the game's clock: once it has reached
// one, the game's window gets this message, and the screenshot is taken when the game handles it.
constexpr UINT take_due_screenshots_message = WM_APP + 1;

struct DueScreenshot {
    GameClock::time_point due;
    std::filesystem::path path;
    bool asked = false; ///< the window has been sent the message
};

std::mutex due_screenshots_mutex;
std::vector<DueScreenshot> due_screenshots;
WNDPROC game_window_default_procedure = DefWindowProcW;

HWND game_window() {
    return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(game_window_globals[1]));
}

void take_due_screenshots() {
    std::vector<std::filesystem::path> paths;
    {
        std::lock_guard lock(due_screenshots_mutex);
        const GameClock::time_point now = GameClock::now();
        for(auto screenshot = due_screenshots.begin(); screenshot != due_screenshots.end();) {
            if(screenshot->due <= now) {
                paths.push_back(screenshot->path);
                screenshot = due_screenshots.erase(screenshot);
            }
            else {
                ++screenshot;
            }
        }
    }
    for(const auto &path : paths) {
        write_screenshot(path);
    }
}

void ask_for_due_screenshots(GameClock::time_point now) {
    std::lock_guard lock(due_screenshots_mutex);
    for(DueScreenshot &screenshot : due_screenshots) {
        if(!screenshot.asked && screenshot.due <= now) {
            screenshot.asked = PostMessageW(game_window(), take_due_screenshots_message, 0, 0) != 0;
        }
    }
}

LRESULT CALLBACK game_window_procedure(HWND window, UINT message, WPARAM w, LPARAM l) {
    if(message == take_due_screenshots_message) {
        take_due_screenshots();
        return 0;
    }
    return CallWindowProcW(game_window_default_procedure, window, message, w, l);
}

/// Runs drawing work for the game's code, which no exception may cross.
template <typename Work>
void draw_for_game(const char *what, Work &&work) noexcept {
    try {
        if(game_d3d9_device != nullptr) {
            work(game_d3d9_device);
        }
    }
    catch(const std::exception &error) {
        transcript_printf("%s failed: %s", what, error.what());
    }
}

/// Waits (a minute at most, for a busy machine) until the device has done the work queued on it. Under
/// Wine a process that ends while its device is still at work (say, on the textures of a font just made)
/// is killed.
void finish_device_work() noexcept {
    if(game_d3d9_device == nullptr) {
        return;
    }
    IDirect3DQuery9 *query = nullptr;
    if(FAILED(game_d3d9_device->CreateQuery(D3DQUERYTYPE_EVENT, &query)) || query == nullptr) {
        return;
    }
    query->Issue(D3DISSUE_END);
    const ULONGLONG deadline = GetTickCount64() + 60'000;
    while(query->GetData(nullptr, 0, D3DGETDATA_FLUSH) == S_FALSE && GetTickCount64() < deadline) {
        Sleep(1);
    }
    query->Release();
}

/// The game finishes its device's work before it ends, as its renderer's shut-down does.
struct DeviceWorkFinishedAtExit {
    ~DeviceWorkFinishedAtExit() { finish_device_work(); }
} device_work_finished_at_exit;

} // namespace

bool start_renderer() {
    try {
        set_up_hud_bitmaps();
        HWND window = Direct3D::create_window(L"Halo", Screen::default_width, Screen::default_height);
        game_window_globals[0] = address_of(GetModuleHandleW(nullptr));
        game_window_globals[1] = address_of(window);
        game_window_default_procedure = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(game_window_procedure)));
        on_clock_moved(ask_for_due_screenshots);
        game_direct3d = Direct3DCreate9(D3D_SDK_VERSION);
        if(game_direct3d == nullptr) {
            transcript_line("direct3d device not created: no Direct3D 9");
            return false;
        }
        game_present_parameters =
            Direct3D::windowed_presentation(window, Screen::default_width, Screen::default_height);
        const HRESULT result = game_rasterizer_create_device();
        if(FAILED(result) || game_d3d9_device == nullptr) {
            transcript_printf("direct3d device not created: error 0x%08lX", static_cast<unsigned long>(result));
            return false;
        }
        D3DDEVICE_CREATION_PARAMETERS creation;
        game_d3d9_device->GetCreationParameters(&creation);
        const SIZE size = Direct3D::back_buffer_size(game_d3d9_device);
        game_set_resolution(static_cast<std::uint32_t>(size.cx), static_cast<std::uint32_t>(size.cy));
        game_set_up_text();
        transcript_printf("direct3d device created: back buffer %ldx%ld, behaviour flags 0x%08lX", size.cx, size.cy,
                          creation.BehaviorFlags);
        return true;
    }
    catch(const std::exception &error) {
        transcript_printf("direct3d device not created: %s", error.what());
        return false;
    }
}

void stop_renderer() noexcept {
    finish_device_work();
    if(game_d3d9_device != nullptr) {
        std::exchange(game_d3d9_device, nullptr)->Release();
    }
    if(game_direct3d != nullptr) {
        std::exchange(game_direct3d, nullptr)->Release();
    }
}

IDirect3DDevice9 *game_device() {
    return game_d3d9_device;
}

void pump_window_messages() {
    Direct3D::pump_messages();
}

void change_resolution(unsigned width, unsigned height) {
    if(game_d3d9_device == nullptr) {
        transcript_line("device reset: no device");
        return;
    }
    Direct3D::resize_window(game_present_parameters.hDeviceWindow, width, height);
    game_present_parameters.BackBufferWidth = width;
    game_present_parameters.BackBufferHeight = height;
    const HRESULT result = game_rasterizer_reset();
    if(FAILED(result)) {
        transcript_printf("device reset failed: error 0x%08lX", static_cast<unsigned long>(result));
        return;
    }
    try {
        const SIZE size = Direct3D::back_buffer_size(game_d3d9_device);
        game_set_resolution(static_cast<std::uint32_t>(size.cx), static_cast<std::uint32_t>(size.cy));
        transcript_printf("device reset: back buffer %ldx%ld", size.cx, size.cy);
    }
    catch(const std::exception &error) {
        transcript_printf("device reset: %s", error.what());
    }
}

Png::Image read_screen() {
    if(game_d3d9_device == nullptr) {
        throw Direct3D::Error("reading the screen without a device", 0);
    }
    return Direct3D::read_back_buffer(game_d3d9_device);
}

bool write_screenshot(const std::filesystem::path &path) {
    try {
        const Png::Image screen = read_screen();
        const std::vector<std::uint8_t> file = Png::encode(screen);
        FILE *out = _wfopen(path.c_str(), L"wb");
        if(out == nullptr) {
            transcript_printf("screenshot failed: cannot write %s", text_of(path).c_str());
            return false;
        }
        const bool written = std::fwrite(file.data(), 1, file.size(), out) == file.size();
        const bool closed = std::fclose(out) == 0;
        if(!written || !closed) {
            transcript_printf("screenshot failed: cannot write %s", text_of(path).c_str());
            return false;
        }
        transcript_printf("screenshot %s: %ux%u", text_of(path).c_str(), screen.width, screen.height);
        return true;
    }
    catch(const std::exception &error) {
        transcript_printf("screenshot failed: %s", error.what());
        return false;
    }
}

bool schedule_screenshot(unsigned milliseconds, const std::filesystem::path &path) {
    if(manual_clock()) {
        std::lock_guard lock(due_screenshots_mutex);
        due_screenshots.push_back({GameClock::now() + std::chrono::milliseconds(milliseconds), path});
        return true;
    }
    const UINT_PTR timer = SetTimer(nullptr, 0, milliseconds, take_scheduled_screenshot);
    if(timer == 0) {
        transcript_printf("screenshot %s not scheduled: error %lu", text_of(path).c_str(), GetLastError());
        return false;
    }
    scheduled_screenshots[timer] = path;
    return true;
}

void game_show_loading_screen(std::uint32_t state, std::uint8_t alpha) {
    game_loading_screen_state = state;
    game_loading_screen_background_color = (game_loading_screen_background_color & 0xFFFFFFU) | D3DCOLOR{alpha} << 24;
}

std::uint32_t game_loading_screen_frame_count() {
    return game_loading_screen_frames;
}

void open_main_menu() {
    std::uint8_t *panel = main_menu_widgets[0];
    std::uint8_t *buttons[] = {main_menu_widgets[1], main_menu_widgets[2]};
    std::memset(main_menu_widgets, 0, sizeof(main_menu_widgets));
    for(std::uint8_t *widget : main_menu_widgets) {
        put<std::uint32_t>(widget, Widget::definition, 0xFFFFFFFF); // built in, from no tag
    }
    put<std::int16_t>(panel, Widget::left, static_cast<std::int16_t>(Screen::main_menu_panel.left));
    put<std::int16_t>(panel, Widget::top, static_cast<std::int16_t>(Screen::main_menu_panel.top));
    put<std::uint16_t>(panel, Widget::type, Widget::type_container);
    put<std::uint32_t>(panel, Widget::first_child, address_of(buttons[0]));
    put<std::uint32_t>(panel, Widget::focused_child, address_of(buttons[0]));
    for(std::size_t i = 0; i < std::size(buttons); i++) {
        put<std::int16_t>(buttons[i], Widget::left, static_cast<std::int16_t>(Screen::main_menu_buttons[i].left));
        put<std::int16_t>(buttons[i], Widget::top, static_cast<std::int16_t>(Screen::main_menu_buttons[i].top));
        put<std::uint16_t>(buttons[i], Widget::type, Widget::type_text_box);
        put<std::uint32_t>(buttons[i], Widget::parent, address_of(panel));
    }
    put<std::uint32_t>(buttons[0], Widget::next, address_of(buttons[1]));
    put<std::uint32_t>(buttons[1], Widget::previous, address_of(buttons[0]));
    game_widget_globals[0] = panel;
    transcript_line("main menu opened");
}

void show_post_carnage_report() {
    game_post_carnage_report_shown = 1;
    transcript_line("post-carnage report shown");
}

const void *main_menu_widget(std::size_t index) {
    return main_menu_widgets[index];
}

const void *hud_element_bitmap_data(std::size_t index) {
    return hud_bitmaps[index];
}

} // namespace Standin

// Called from the game's frame (client_code.S).
extern "C" {

/// The world behind the stages.
void standin_draw_world() noexcept {
    Standin::draw_for_game("drawing the world", [](IDirect3DDevice9 *device) {
        device->Clear(0, nullptr, D3DCLEAR_TARGET, Standin::Screen::world_color, 1.0F, 0);
    });
}

/// The end of the game's loading-screen render function: a frame that the framework draws while the game
/// waits for a map to load takes the loading screen's frame time of a clock moved by hand.
void standin_loading_screen_rendered() noexcept {
    if(Standin::game_waiting_for_map()) {
        Standin::advance_clock(Standin::loading_screen_frame_time());
    }
}

/// The game's own background of its loading screen over the whole screen, in its colour (opaque).
void standin_draw_loading_screen_background(D3DCOLOR color) noexcept {
    Standin::draw_for_game("drawing the loading screen", [&](IDirect3DDevice9 *device) {
        const SIZE size = Standin::Direct3D::back_buffer_size(device);
        Standin::Direct3D::draw_flat_quad(
            device, Standin::Direct3D::quad_of(0, 0, static_cast<int>(size.cx), static_cast<int>(size.cy)),
            color | 0xFF000000U);
    });
}

/// Draws the quad in the game's current colour.
void standin_draw_quad(const ScreenQuad *quad) noexcept {
    Standin::draw_for_game("drawing a quad", [&](IDirect3DDevice9 *device) {
        Standin::Direct3D::draw_flat_quad(device, *quad, game_draw_color);
    });
}

/// A widget at its bounds, as large as its depth below the root makes it: the root a panel, the
/// widgets below it buttons.
void standin_lay_out_widget(ScreenQuad *quad, const std::uint8_t *widget, std::uint32_t depth) noexcept {
    using namespace Standin;
    const Screen::Box &look = depth == 0 ? Screen::main_menu_panel : Screen::main_menu_buttons[0];
    *quad = Direct3D::quad_of(get<std::int16_t>(widget, Widget::left), get<std::int16_t>(widget, Widget::top),
                              look.width, look.height);
    game_draw_color = look.color;
}

/// The quad of HUD element `index`; its bitmap data, or null past the last element.
const void *standin_lay_out_hud_element(ScreenQuad *quad, std::uint32_t index) noexcept {
    using namespace Standin;
    if(index >= hud_element_count) {
        return nullptr;
    }
    const Screen::Box &element = Screen::hud_elements[index];
    *quad = Direct3D::quad_of(element.left, element.top, element.width, element.height);
    game_draw_color = element.color;
    return hud_bitmaps[index];
}

void standin_lay_out_navpoints(ScreenQuad *quad) noexcept {
    using Standin::Screen::navpoint;
    *quad = Standin::Direct3D::quad_of(navpoint.left, navpoint.top, navpoint.width, navpoint.height);
    game_draw_color = navpoint.color;
}

void standin_lay_out_post_carnage_report(ScreenQuad *quad) noexcept {
    using Standin::Screen::post_carnage_report;
    *quad = Standin::Direct3D::quad_of(post_carnage_report.left, post_carnage_report.top, post_carnage_report.width,
                                       post_carnage_report.height);
    game_draw_color = post_carnage_report.color;
}

} // extern "C"

#else // the dedicated server draws nothing

namespace Standin {

namespace {

void record_nothing_drawn(const char *what) {
    transcript_printf("%s: the dedicated server draws nothing", what);
}

} // namespace

bool start_renderer() {
    return false;
}

void stop_renderer() noexcept {}

IDirect3DDevice9 *game_device() {
    return nullptr;
}

void pump_window_messages() {}

void change_resolution(unsigned, unsigned) {
    record_nothing_drawn("resolution");
}

Png::Image read_screen() {
    throw std::runtime_error("the dedicated server draws nothing");
}

bool write_screenshot(const std::filesystem::path &) {
    record_nothing_drawn("screenshot");
    return true;
}

bool schedule_screenshot(unsigned, const std::filesystem::path &) {
    record_nothing_drawn("screenshot");
    return true;
}

void game_show_loading_screen(std::uint32_t, std::uint8_t) {
    record_nothing_drawn("loading screen");
}

std::uint32_t game_loading_screen_frame_count() {
    return 0;
}

void open_main_menu() {
    record_nothing_drawn("main menu");
}

void show_post_carnage_report() {
    record_nothing_drawn("post-carnage report");
}

const void *main_menu_widget(std::size_t) {
    return nullptr;
}

const void *hud_element_bitmap_data(std::size_t) {
    return nullptr;
}

} // namespace Standin

#endif
