// The client's loading screen: the game's own loading-screen background replaced by the framework's
// picture, drawn through its own pixel shader, while the game's state word says that it shows a loading
// screen, while the demo of `test_loading_screen` plays, and while a map loads behind the screen (the
// map loading worker draws it then, through the game's loading-screen render function).
//
// Everything here runs on the game's main thread: the hooks of the render function, the listeners, the
// commands and the worker's override, which waits there while the worker loads. So the screen's state
// takes no lock.
#include <windows.h>
#include <d3d9.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include <vornelt/command.hpp>
#include <vornelt/config.hpp>
#include <vornelt/events.hpp>
#include <vornelt/features/loading_screen.hpp>
#include <vornelt/logger.hpp>
#include <vornelt/memory/hook.hpp>
#include <vornelt/memory/signature.hpp>
#include <vornelt/module.hpp>
#include <vornelt/output/images.hpp>
#include <vornelt/output/sprite.hpp>
#include <vornelt/resources.hpp>

#include "core/command_line.hpp"
#include "core/drovane_preferences.hpp"
#include "event/game_dispatch.hpp"
#include "event/map_load_event.hpp"
#include "features/features.hpp"
#include "features/loading_screen.hpp"

extern "C" {
// loading_screen_asm.S: hands the game's EDX at its background's draw call to the function below.
bool on_loading_screen_background_render_asm();
bool on_loading_screen_background_render(std::uint32_t game_edx) noexcept;
}

namespace Vornelt::Features {

std::uint32_t *game_loading_screen_flag = nullptr;

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::chrono::milliseconds demo_duration{6400};

// The shader's iDuration: the band crosses the screen in 1.5 times this many seconds.
constexpr float sweep_duration = 4.0F;

constexpr std::uint32_t blocking_state = 8;

const wchar_t *const picture_resource = MAKEINTRESOURCEW(102);
const wchar_t *const shader_resource = MAKEINTRESOURCEW(101);

bool loading_screen_showing_ = false;
bool loading_screen_demo = false;
std::uint8_t loading_screen_opacity = 255;
std::optional<Clock::time_point> loading_screen_start_time;
bool block_loading_screen = false;
IDirect3DDevice9 *loading_screen_device_ = nullptr;
IDirect3DTexture9 *loading_screen_texture = nullptr;
IDirect3DPixelShader9 *loading_screen_shader = nullptr;

/// The sprite that draws the screen. Never destroyed: at exit the game's device may already be gone,
/// and the sprite would release its shader into it.
Sprite &loading_screen_sprite() {
    static Sprite *const sprite = new Sprite();
    return *sprite;
}

bool is_true_text(const std::string &text) {
    return text == "1" || text == "true";
}

[[noreturn]] void fail_fatally(const char *line) {
    logger.fatal.logger_stream_print_line(line);
    std::exit(1);
}

/// One frame of the screen on the kept device, inside a scene.
void draw_loading_screen() {
    const Clock::time_point now = Clock::now();
    if(!loading_screen_start_time) {
        loading_screen_start_time = now;
    }
    IDirect3DSurface9 *target = nullptr;
    if(FAILED(loading_screen_device_->GetRenderTarget(0, &target)) || target == nullptr) {
        logger.error.logger_stream_print_line("D3D9 assertion failed: could not get the render target");
        return;
    }
    D3DSURFACE_DESC description{};
    const HRESULT described = target->GetDesc(&description);
    target->Release();
    if(FAILED(described)) {
        logger.error.logger_stream_print_line("D3D9 assertion failed: could not describe the render target");
        return;
    }
    const auto elapsed = std::chrono::duration_cast<std::chrono::nanoseconds>(now - *loading_screen_start_time);
    const auto elapsed_milliseconds = elapsed.count() / 1000000;
    const float width = static_cast<float>(description.Width);
    const float height = static_cast<float>(description.Height);

    Sprite &sprite = loading_screen_sprite();
    sprite.begin();
    loading_screen_device_->SetPixelShader(loading_screen_shader);
    const float constants[4][4] = {{width, height, 0, 0},
                                   {sweep_duration, 0, 0, 0},
                                   {static_cast<float>(elapsed_milliseconds) / 1000.0F, 0, 0, 0},
                                   {static_cast<float>(loading_screen_opacity) / 255.0F, 0, 0, 0}};
    loading_screen_device_->SetPixelShaderConstantF(0, &constants[0][0], 4);
    sprite.draw(0, 0, width, height);
    sprite.end();

    if(loading_screen_demo && elapsed_milliseconds > demo_duration.count() && loading_screen_showing_) {
        stop_loading_screen();
    }
}

/// Entered each time the game's loading-screen render function is, ahead of it.
void on_loading_screen_handler() noexcept {
    Event::run_in_game_hook("The loading screen failed: ", [] {
        const std::uint32_t state = *game_loading_screen_flag;
        // The sibling mod's preference ends the screen at stage 8; it stays ended there rather than
        // coming back at the next frame.
        const bool blocked = block_loading_screen && state == blocking_state;
        if(!loading_screen_showing_) {
            if(state == 0 || blocked) {
                return;
            }
            start_loading_screen();
        }
        else if(!loading_screen_demo && (state == 0 || blocked)) {
            stop_loading_screen();
            return;
        }
        if(loading_screen_device_ != nullptr) {
            draw_loading_screen();
        }
    });
}

/// The device, the picture and the shader, from the first end-scene event after start-up or a reset.
void take_device_and_resources(IDirect3DDevice9 *event_device) {
    if(loading_screen_device_ == nullptr) {
        loading_screen_device_ = event_device;
    }
    if(loading_screen_device_ == nullptr) {
        return;
    }
    if(loading_screen_texture == nullptr) {
        if(FAILED(load_texture_from_resource(picture_resource, get_vornelt_module(), loading_screen_device_,
                                             &loading_screen_texture)) ||
           loading_screen_texture == nullptr) {
            fail_fatally("Failed to load loading screen background texture.");
        }
        loading_screen_sprite().update_texture(loading_screen_texture);
    }
    if(loading_screen_shader == nullptr) {
        auto bytecode = load_resource_data(get_vornelt_module(), shader_resource, L"CSO");
        if(!bytecode ||
           FAILED(loading_screen_device_->CreatePixelShader(reinterpret_cast<const DWORD *>(bytecode->data()),
                                                            &loading_screen_shader)) ||
           loading_screen_shader == nullptr) {
            fail_fatally("Failed to load loading screen shader.");
        }
    }
}

void on_d3d9_end_scene(const Event::D3D9EndSceneEvent &event) {
    take_device_and_resources(event.args.device);
    if(event.time == Event::EVENT_TIME_BEFORE && loading_screen_demo && loading_screen_showing_) {
        draw_loading_screen();
    }
}

void on_d3d9_device_reset(const Event::D3D9DeviceResetEvent &) {
    release_loading_screen_resources();
}

/// The sibling mod's command that decides whether stage 8 of the game's screen ends the framework's.
void on_console_command_block_loading_screen(const Event::ConsoleCommandEvent &event) {
    if(event.time != Event::EVENT_TIME_AFTER) {
        return;
    }
    const std::vector<std::string> words = split_arguments(event.args.command);
    if(words.size() < 2 || words[0] != "drovane_block_loading_screen") {
        return;
    }
    block_loading_screen = is_true_text(words[1]);
    logger.debug.logger_stream_print_formatted("drovane_block_loading_screen is now set to {}",
                                               block_loading_screen ? "true" : "false");
}

void read_drovane_block_preference() {
    try {
        const auto *values = Config::get_drovane_preferences().get_settings_for_command("drovane_block_loading_screen");
        if(values != nullptr && !values->empty()) {
            block_loading_screen = is_true_text(values->front());
        }
    }
    catch(const std::exception &error) {
        // Without a game directory there are no preferences to read.
        logger.warning.logger_stream_print_formatted("Could not read drovane_block_loading_screen: {}", error.what());
    }
}

bool enable_loading_screen_command(int argument_count, const char **arguments) {
    logger.mute_ingame(false);
    struct MuteAgain {
        ~MuteAgain() { logger.mute_ingame(true); }
    } mute_again;
    if(argument_count == 1) {
        Config::Config &config = Config::get_config();
        config.set<bool>("loading_screen.enable", is_true_text(arguments[0]));
        config.save();
        logger.warning.logger_stream_print_line("You must restart the game for this change to take effect.");
    }
    logger.info.logger_stream_print_formatted("Loading screen is {}",
                                              Event::loading_screen_disabled_in_settings() ? "disabled" : "enabled");
    return true;
}

bool test_loading_screen_command(int, const char **) {
    loading_screen_demo = true;
    if(!loading_screen_showing_) {
        start_loading_screen();
    }
    return true;
}

void register_framework_command(const char *name, const char *category, const char *help,
                                std::optional<std::string> parameters, CommandFunction function,
                                std::uint32_t maximum_arguments) {
    Command command(name, category, help, std::move(parameters), function, false, 0, maximum_arguments, true, false);
    command.register_command_impl(get_vornelt_module());
}

/// Looks up every signature of `names`; empty when one is missing.
std::optional<std::vector<const Memory::Signature *>> find_signatures(std::initializer_list<const char *> names) {
    std::vector<const Memory::Signature *> found;
    for(const char *name : names) {
        const Memory::Signature *signature = Memory::get_signature(name);
        if(signature == nullptr) {
            return std::nullopt;
        }
        found.push_back(signature);
    }
    return found;
}

} // namespace

IDirect3DDevice9 *loading_screen_device() noexcept {
    return loading_screen_device_;
}

bool loading_screen_showing() noexcept {
    return loading_screen_showing_;
}

void start_loading_screen() noexcept {
    loading_screen_showing_ = true;
    loading_screen_opacity = 255;
}

void stop_loading_screen() noexcept {
    loading_screen_showing_ = false;
    loading_screen_demo = false;
    loading_screen_start_time.reset();
}

void release_loading_screen_resources() noexcept {
    if(loading_screen_texture != nullptr) {
        loading_screen_sprite().update_texture(nullptr);
        loading_screen_texture->Release();
        loading_screen_texture = nullptr;
        if(loading_screen_shader != nullptr) {
            loading_screen_shader->Release();
            loading_screen_shader = nullptr;
        }
    }
    loading_screen_device_ = nullptr;
}

std::chrono::milliseconds loading_screen_background_actual_duration() {
    return demo_duration;
}

void set_up_loading_screen() {
    register_framework_command("enable_loading_screen", "features", "Set whether to set up loading screen at startup",
                               "<setting: boolean>", enable_loading_screen_command, 1);
    if(Event::loading_screen_disabled_in_settings()) {
        return;
    }
    Event::EventHandler<Event::D3D9EndSceneEvent>::add_listener_const(on_d3d9_end_scene, Event::EVENT_PRIORITY_HIGHEST);
    Event::EventHandler<Event::D3D9DeviceResetEvent>::add_listener_const(on_d3d9_device_reset,
                                                                         Event::EVENT_PRIORITY_HIGHEST);

    const Memory::Signature *set_video_mode = Memory::get_signature("d3d9_set_video_mode");
    if(set_video_mode == nullptr) {
        logger.error.logger_stream_print_line("Failed to find signatures for loading screen.");
        return;
    }
    install_device_creation_override(*set_video_mode);

    auto signatures = find_signatures({"load_map_function", "loading_screen_handler", "loading_screen_render_function",
                                       "loading_screen_background_render_call"});
    if(!signatures) {
        logger.error.logger_stream_print_line("Failed to find signatures for loading screen.");
        return;
    }
    const Memory::Signature *load_map_function = (*signatures)[0];
    const Memory::Signature *handler = (*signatures)[1];
    const Memory::Signature *render_function = (*signatures)[2];
    const Memory::Signature *background_render_call = (*signatures)[3];
    // The render function begins by loading the state word from its absolute address.
    std::uint32_t state_address;
    std::memcpy(&state_address, render_function->data() + 1, sizeof(state_address));
    game_loading_screen_flag = reinterpret_cast<std::uint32_t *>(static_cast<std::uintptr_t>(state_address));

    install_map_loading_override(*load_map_function, reinterpret_cast<void (*)()>(render_function->data()));
    Memory::hook_function(handler->data(), Memory::HookBeforeFunction(std::function<void()>(on_loading_screen_handler)),
                          std::nullopt, true);
    Memory::hook_function(background_render_call->data(),
                          Memory::HookBeforeFunction(std::function<bool()>(on_loading_screen_background_render_asm)),
                          std::nullopt, true);

    read_drovane_block_preference();
    Event::EventHandler<Event::ConsoleCommandEvent>::add_listener_const(on_console_command_block_loading_screen,
                                                                        Event::EVENT_PRIORITY_DEFAULT);
    register_framework_command("test_loading_screen", "debug", "Plays loading screen demo.", std::nullopt,
                               test_loading_screen_command, 0);
}

} // namespace Vornelt::Features

bool on_loading_screen_background_render(std::uint32_t game_edx) noexcept {
    // The screen fades with the alpha of the colour the game would draw its background in; the game's
    // own background is never drawn.
    Vornelt::Features::loading_screen_opacity = static_cast<std::uint8_t>(game_edx >> 24);
    return true;
}
