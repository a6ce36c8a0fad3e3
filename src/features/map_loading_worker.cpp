// The map loading worker: the game's map loading function, replaced by an override that runs the game's
// own loading on a worker thread, raising the map load event around it there. Meanwhile the game's main
// thread keeps the window responding, draws the loading screen through the game's loading-screen render
// function and, as a network client, keeps the server from dropping it with a chat message every few
// seconds. The game's device is created with D3DCREATE_MULTITHREADED so that both threads may use it.
//
// The override waits for the worker itself, not only for its done flag: it keeps the thread joinable,
// watches its handle while it draws and joins it before it returns, and a worker that ended without
// setting the flag is a failed load. The thread is never detached: the runtime's threads library
// (winpthreads) reuses a thread's record, and when a thread ends before it is detached, detaching it
// frees the record while the ending thread still reaches it from its thread-local slot; the ending
// thread then marks it ended again once the next worker holds it, the next detach frees that worker's
// record before the worker has read its start function, and the worker ends at once, its work undone.
#include <windows.h>
#include <d3d9.h>
#include <pthread.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <exception>
#include <functional>
#include <optional>
#include <thread>
#include <vector>

#include <vornelt/engine/network_game.hpp>
#include <vornelt/event/map_load.hpp>
#include <vornelt/features/loading_screen.hpp>
#include <vornelt/log_safe_text.hpp>
#include <vornelt/logger.hpp>
#include <vornelt/memory/code_write.hpp>
#include <vornelt/memory/hook.hpp>

#include "event/map_load_event.hpp"
#include "features/loading_screen.hpp"

extern "C" {
void *load_map_function_address = nullptr;
std::uint32_t load_map_function_result = 0;
void *set_video_mode_return = nullptr;

// loading_screen_asm.S
void load_map_override_asm();
void set_video_mode_asm();
}

namespace Vornelt::Features {

namespace {

using Clock = std::chrono::steady_clock;

std::atomic<bool> map_load_thread_done_flag{false};

thread_local bool map_loading_worker_thread = false;

void (*loading_screen_render_function)() = nullptr;

/// The game's map loading function: the map's name in EAX, its result in EAX.
using GameLoadMapFunction = std::uint32_t(__attribute__((regparm(1))) *)(const char *map_name);

constexpr const char *user_interface_map = "levels\\ui\\ui";

// How long a network client may go without a message to its server while a map loads.
constexpr std::chrono::seconds keep_alive_interval{3};

// The framework's own chat channel.
constexpr std::uint8_t keep_alive_chat_type = 10;

constexpr wchar_t keep_alive_text[] = L"wort wort wort";

void log_failure(const char *what, const std::exception_ptr &failure) noexcept {
    try {
        std::rethrow_exception(failure);
    }
    catch(const std::exception &error) {
        logger.error.logger_stream_print_formatted("{}: {}", what, error.what());
    }
    catch(...) {
        logger.error.logger_stream_print_formatted("{}: an exception of unknown type", what);
    }
}

/// The worker: the map load event's "before", the game's own loading, its "after", then the result and
/// the done flag, which is set whatever happened. A game loading that throws counts as a failed load.
void load_map_worker(const char *map_name) noexcept {
    dispatch_map_load_event_before(map_name);
    std::uint32_t result = 0;
    try {
        result = reinterpret_cast<GameLoadMapFunction>(load_map_function_address)(map_name);
    }
    catch(...) {
        log_failure("The game's map loading failed", std::current_exception());
        result = 0;
    }
    dispatch_map_load_event_after();
    load_map_function_result = result;
    set_map_load_thread_done_flag();
}

/// The chat message that tells the server that this client is still there.
void send_keep_alive_message() {
    logger.debug.logger_stream_print_line("Sending chat message to prevent the server from timing out...");
    Engine::NetworkGameChatMessage message{};
    message.chat_type = keep_alive_chat_type;
    message.player_index = static_cast<std::uint8_t>(Engine::network_game_get_local_rcon_id());
    message.text = const_cast<wchar_t *>(keep_alive_text);
    // The game's encoder writes into a buffer of its own size, whatever the message.
    std::vector<std::byte> buffer(Engine::network_game_encode_buffer_size);
    const std::uint32_t size =
        Engine::network_game_encode_message(buffer.data(), Engine::NETWORK_GAME_MESSAGE_TYPE_HUD_CHAT, &message);
    if(size != 0) {
        Engine::network_game_client_send_message(buffer.data(), size);
    }
}

/// One frame of the loading screen through the game's render function, whose hooks draw it.
void draw_loading_screen_frame() {
    IDirect3DDevice9 *device = loading_screen_device();
    if(device == nullptr) {
        return;
    }
    const HRESULT state = device->TestCooperativeLevel();
    if(state != D3D_OK) {
        // A lost device draws nothing until it comes back; one that must be reset is forgotten, and the
        // screen takes it again at the next end-scene event after the load.
        if(state == D3DERR_DEVICENOTRESET) {
            release_loading_screen_resources();
        }
        return;
    }
    device->BeginScene();
    loading_screen_render_function();
    device->EndScene();
    device->Present(nullptr, nullptr, nullptr, nullptr);
}

/// The worker's thread, as the system knows it: signalled once the thread has ended.
HANDLE thread_handle(std::thread &worker) noexcept {
    return static_cast<HANDLE>(pthread_gethandle(worker.native_handle()));
}

bool thread_running(HANDLE thread) noexcept {
    return WaitForSingleObject(thread, 0) == WAIT_TIMEOUT;
}

/// The main thread's loop while the worker loads: one window message or one frame a pass, until the
/// worker is done or its thread has ended.
void run_loading_screen_until_loaded(HANDLE worker) {
    Clock::time_point last_keep_alive = Clock::now();
    std::optional<WPARAM> quit_code;
    while(!map_load_thread_done() && thread_running(worker)) {
        try {
            if(!Engine::network_game_is_server() && Engine::network_game_is_client() &&
               Clock::now() - last_keep_alive > keep_alive_interval) {
                send_keep_alive_message();
                last_keep_alive = Clock::now();
            }
            MSG message;
            if(PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
                if(message.message == WM_QUIT) {
                    // Not the game's to see now: it gets it again once the map has loaded.
                    quit_code = message.wParam;
                }
                else {
                    TranslateMessage(&message);
                    DispatchMessageA(&message);
                }
                continue;
            }
            draw_loading_screen_frame();
        }
        catch(...) {
            log_failure("The loading screen's loop failed", std::current_exception());
        }
    }
    if(quit_code) {
        PostQuitMessage(static_cast<int>(*quit_code));
    }
}

/// Waits until the worker's thread has ended; its record goes back to the threads library only then.
void join_worker(std::thread &worker) noexcept {
    try {
        worker.join();
    }
    catch(...) {
        log_failure("Could not wait for the map loading thread", std::current_exception());
        // A thread that has ended completely may be detached safely.
        WaitForSingleObject(thread_handle(worker), INFINITE);
        worker.detach();
    }
}

} // namespace

void install_device_creation_override(const Memory::Signature &set_video_mode) {
    // The site is a jump, then a no-op; 12 bytes past its target the game calls CreateDevice, and the
    // stub continues behind the jump with the call's result.
    std::byte *target = static_cast<std::byte *>(
        Memory::follow_32bit_offset(reinterpret_cast<const std::uint32_t *>(set_video_mode.data() + 1)));
    Memory::override_function(target + 12, std::function<void()>(set_video_mode_asm), set_video_mode_return);
    set_video_mode_return = set_video_mode.data() + 5;
}

bool on_map_loading_worker() noexcept {
    return map_loading_worker_thread;
}

bool map_load_thread_done() noexcept {
    return map_load_thread_done_flag.load();
}

void install_map_loading_override(const Memory::Signature &load_map_function, void (*render_function)()) {
    loading_screen_render_function = render_function;
    Memory::override_function(load_map_function.data(), std::function<void()>(load_map_override_asm),
                              load_map_function_address);
}

} // namespace Vornelt::Features

using namespace Vornelt;

std::uint32_t load_map_override(const char *map_name) noexcept {
    using namespace Features;
    // Set from now on only by this load's worker.
    map_load_thread_done_flag.exchange(false);
    std::thread worker;
    try {
        worker = std::thread([map_name] {
            map_loading_worker_thread = true;
            load_map_worker(map_name);
        });
    }
    catch(...) {
        log_failure("Could not start the map loading thread; the map loads on the game's own",
                    std::current_exception());
        load_map_worker(map_name);
        return load_map_function_result;
    }
    if(loading_screen_device() == nullptr || std::strcmp(map_name, user_interface_map) == 0) {
        if(loading_screen_showing()) {
            stop_loading_screen();
        }
    }
    else {
        if(!loading_screen_showing()) {
            start_loading_screen();
        }
        run_loading_screen_until_loaded(thread_handle(worker));
    }
    join_worker(worker);
    if(!map_load_thread_done()) {
        logger.error.logger_stream_print_formatted(
            "The map loading thread ended before it had loaded the map {}: the map has not loaded",
            TextEncoding::log_safe_text(map_name));
        return 0;
    }
    // The worker wrote the result before it set the flag.
    return load_map_function_result;
}

void set_map_load_thread_done_flag() noexcept {
    Vornelt::Features::map_load_thread_done_flag.exchange(true);
}
