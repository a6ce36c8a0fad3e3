// The events' set-up: the installers run at start-up in their fixed order, and the deferred
// installer, a tick listener, runs those that must wait for the game's first tick.
#include "event/event_set_up.hpp"

#include <vornelt/events.hpp>

#include "event/game_dispatch.hpp"

namespace Vornelt::Event {

namespace {

EventListenerHandle<TickEvent> deferred_installer_handle{};

/// Runs T's installer on the first tick, inside the tick's hook: a failure is logged with the
/// installer's own text, and the event stays off.
template <typename T>
void install_on_first_tick() noexcept {
    run_in_game_hook("", [] { EventHandler<T>::init(); });
}

/// The deferred installer: installs the events that need the game running, then removes itself.
void install_deferred_events(const TickEvent &) {
    install_on_first_tick<D3D9BeginSceneEvent>();
    install_on_first_tick<D3D9EndSceneEvent>();
    install_on_first_tick<D3D9DeviceResetEvent>();
    install_on_first_tick<NetworkGameChatMessageEvent>();
    deferred_installer_handle.remove();
}

} // namespace

void set_up_events() {
    // An installer's error ends start-up: the later installers do not run.
    EventHandler<TickEvent>::init();
    EventHandler<HudHoldForActionMessageEvent>::init();
    EventHandler<GameInputEvent>::init();
    EventHandler<MapFileLoadEvent>::init();
    EventHandler<SoundPlaybackEvent>::init();
    EventHandler<FrameEvent>::init();
    EventHandler<MapFileDataReadEvent>::init();
    EventHandler<ConsoleCommandEvent>::init();
    EventHandler<CameraEvent>::init();
    EventHandler<ServerConnectEvent>::init();
    EventHandler<ObjectDamageEvent>::init();
    EventHandler<RconMessageEvent>::init();
    EventHandler<MapLoadEvent>::init();
    EventHandler<UIRenderEvent>::init();
    EventHandler<HUDRenderEvent>::init();
    EventHandler<PostCarnageReportRenderEvent>::init();
    EventHandler<HUDElementBitmapRenderEvent>::init();
    EventHandler<WidgetBackgroundRenderEvent>::init();
    EventHandler<NavPointsRenderEvent>::init();

    deferred_installer_handle = {
        EventHandler<TickEvent>::add_listener_const(install_deferred_events, EVENT_PRIORITY_DEFAULT), false};
}

} // namespace Vornelt::Event
