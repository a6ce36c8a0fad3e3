// What the text tests in a stand-in client share: the font tags of the loaded map by path, and frames
// in which the test draws as a listener of the end of the scene does.
#pragma once

#include <functional>

#include <vornelt/engine/tag.hpp>
#include <vornelt/events.hpp>

#include "game/game.hpp"
#include "game/renderer.hpp"

namespace VorneltTest {

/// The handle of the loaded map's font tag of that path; none when it has none.
inline Vornelt::Engine::ResourceHandle font_tag(const char *path) {
    const Vornelt::Engine::Tag *tag = Vornelt::Engine::get_tag(path, Vornelt::Engine::TAG_CLASS_FONT);
    return tag != nullptr ? tag->handle : Vornelt::Engine::ResourceHandle{Vornelt::Engine::ResourceHandle::none};
}

inline void play_frame() {
    Standin::pump_window_messages();
    game_main_loop_frame(16);
}

/// Plays a frame in which `draw` runs at the time before the end of its scene, after every other
/// listener.
inline void play_frame_drawing(const std::function<void()> &draw) {
    using namespace Vornelt::Event;
    const std::uint32_t handle = EventHandler<D3D9EndSceneEvent>::add_listener_const(
        [&](const D3D9EndSceneEvent &event) {
            if(event.time == EVENT_TIME_BEFORE) {
                draw();
            }
        },
        EVENT_PRIORITY_LOWEST);
    play_frame();
    EventHandler<D3D9EndSceneEvent>::remove_listener(handle);
}

} // namespace VorneltTest
