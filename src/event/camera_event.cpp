// The camera event: raised around the game client's reading of its camera data, with the live camera
// record, through which listeners move the camera.
#include "event/camera_event.hpp"

#include <functional>
#include <stdexcept>
#include <string>

#include <fmt/format.h>

#include <vornelt/engine/game_state.hpp>
#include <vornelt/event/camera.hpp>
#include <vornelt/logger.hpp>
#include <vornelt/memory/hook.hpp>

#include "event/debug_toggle.hpp"
#include "event/game_dispatch.hpp"
#include "event/installer.hpp"

namespace Vornelt::Event {

namespace {

// How far into the routine that the site calls the hook lies.
constexpr std::ptrdiff_t routine_hook_distance = 9;

void raise_camera_event(EventTime time) noexcept {
    CameraEvent event(time, {&Engine::get_camera_data(), Engine::get_camera_type()});
    dispatch_in_game_hook(VORNELT_LISTENER_FAILURE("camera"), event);
}

std::string vector_text(const Engine::Point3D &vector) {
    return fmt::format("({}, {}, {})", vector.x, vector.y, vector.z);
}

void log_camera_event(const CameraEvent &event) {
    const Engine::CameraData &camera = *event.args.camera;
    logger.debug.logger_stream_print_formatted(
        "Camera event ({}): camera type: {}, camera fov: {}, camera position: ({}), camera orientation: ({}) ({})",
        event_time_to_string(event.time), static_cast<unsigned>(event.args.type),
        fmt::format("{:f}", static_cast<double>(camera.fov)), vector_text(camera.position),
        vector_text(camera.orientation[0]), vector_text(camera.orientation[1]));
}

constexpr DebugToggleDefinition<CameraEvent> camera_toggle{"debug_camera_event", "Sets whenever to log camera event.",
                                                           "debug_camera_event", EVENT_PRIORITY_DEFAULT,
                                                           log_camera_event};
using CameraToggle = DebugToggle<CameraEvent, camera_toggle>;

} // namespace

void camera_event_before_dispatcher() noexcept {
    raise_camera_event(EVENT_TIME_BEFORE);
}

void camera_event_after_dispatcher() noexcept {
    raise_camera_event(EVENT_TIME_AFTER);
}

bool debug_camera_event(int argument_count, const char **arguments) {
    return CameraToggle::command(argument_count, arguments);
}

template <>
void EventHandler<CameraEvent>::init() {
    static bool installed = false;
    install_event<CameraToggle>(
        installed,
        {EventSides::client_only, "camera_data_read", "Could not find signature for camera event",
         "Could not hook camera event: "},
        [](std::byte *site) {
            // The routine that the game's call at the site reads the camera data with; where another mod's
            // jump stands there, its patch.
            std::byte *const routine = follow_call_or_jump(site);
            Memory::hook_function(routine + routine_hook_distance,
                                  Memory::HookBeforeFunction(std::function<void()>(camera_event_before_dispatcher)),
                                  std::function<void()>(camera_event_after_dispatcher), cave_keeps_registers);
        });
}

} // namespace Vornelt::Event
