// What the events' installers share.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <type_traits>

#include "core/side.hpp"
#include "engine/signature_access.hpp"

namespace Vornelt::Event {

/// The once rule of an installer: true on the first call only. The flag is set at once, so that a
/// failed installation is never attempted again.
inline bool install_once(bool &installed) noexcept {
    if(installed) {
        return false;
    }
    installed = true;
    return true;
}

/// An installer runs once, so each of its signatures is looked up once.
using Engine::required_location;

/// The sides of the game that an event exists on.
enum class EventSides {
    client_and_server,
    client_only, ///< nothing on the dedicated server
};

/// The last argument of Memory::hook_function, named: the hook's cave keeps the game's flags and general
/// registers across its calls, or the functions that it calls (stubs in assembly) keep what they use
/// themselves.
inline constexpr bool cave_keeps_registers = true;
inline constexpr bool stubs_keep_registers = false;

/// Where an event hooks the game: one signature, and the texts of its two failures.
struct EventSite {
    EventSides sides;
    const char *signature;    ///< the signature of the place that is hooked
    std::string missing;      ///< thrown when the game lacks the signature
    std::string hook_failure; ///< put before the message of a hook's std::runtime_error, which is thrown again
};

/// The installer of an event hooked at one signature: on its first call only, and on the client only for
/// a client event, it looks the signature up, hooks the game at its location through `hook(location)`,
/// and registers the event's debug toggle `Toggle` (none for void).
template <typename Toggle, typename Hook>
void install_event(bool &installed, const EventSite &site, Hook &&hook) {
    if(!install_once(installed) || (site.sides == EventSides::client_only && get_vornelt_side() != side_client)) {
        return;
    }
    std::byte *const location = required_location(site.signature, site.missing.c_str());
    try {
        hook(location);
    }
    catch(const std::runtime_error &error) {
        throw std::runtime_error(site.hook_failure + error.what());
    }
    if constexpr(!std::is_void_v<Toggle>) {
        Toggle::register_command();
    }
}

/// The destination of the 5-byte relative call (E8) or jump (E9) at `site`: the game's call of a
/// routine, or the jump with which another mod has already patched the site. Any other instruction
/// throws std::runtime_error, since its bytes lead nowhere that could be hooked.
std::byte *follow_call_or_jump(std::byte *site);

} // namespace Vornelt::Event
