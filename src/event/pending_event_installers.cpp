// The installers of the events whose game hooks this build of the framework does not have yet. Each
// runs once and logs that its event is not available; listeners of such an event can be added and
// are never called.
#include <vornelt/events.hpp>
#include <vornelt/logger.hpp>

#include "event/installer.hpp"

namespace Vornelt::Event {

namespace {

void report_not_available(bool &installed, const char *event_words) {
    if(install_once(installed)) {
        logger.debug.logger_stream_print_formatted("{} event: not available", event_words);
    }
}

} // namespace

#define VORNELT_PENDING_EVENT_INSTALLER(T, words)                                                                      \
    template <>                                                                                                        \
    void EventHandler<T>::init() {                                                                                     \
        static bool installed = false;                                                                                 \
        report_not_available(installed, words);                                                                        \
    }

VORNELT_PENDING_EVENT_INSTALLER(HudHoldForActionMessageEvent, "HUD hold-for-action message")
VORNELT_PENDING_EVENT_INSTALLER(GameInputEvent, "game input")
VORNELT_PENDING_EVENT_INSTALLER(SoundPlaybackEvent, "sound playback")
VORNELT_PENDING_EVENT_INSTALLER(FrameEvent, "frame")
VORNELT_PENDING_EVENT_INSTALLER(CameraEvent, "camera")
VORNELT_PENDING_EVENT_INSTALLER(ObjectDamageEvent, "object damage")

} // namespace Vornelt::Event
