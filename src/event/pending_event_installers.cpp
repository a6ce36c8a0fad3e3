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

VORNELT_PENDING_EVENT_INSTALLER(MapFileLoadEvent, "map file load")
VORNELT_PENDING_EVENT_INSTALLER(MapFileDataReadEvent, "map file data read")
VORNELT_PENDING_EVENT_INSTALLER(ServerConnectEvent, "server connect")
VORNELT_PENDING_EVENT_INSTALLER(RconMessageEvent, "rcon message")
VORNELT_PENDING_EVENT_INSTALLER(MapLoadEvent, "map load")
VORNELT_PENDING_EVENT_INSTALLER(NetworkGameChatMessageEvent, "network game chat message")

} // namespace Vornelt::Event
