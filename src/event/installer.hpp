// What the events' installers share.
#pragma once

#include <cstddef>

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

/// The destination of the 5-byte relative call (E8) or jump (E9) at `site`: the game's call of a
/// routine, or the jump with which another mod has already patched the site. Any other instruction
/// throws std::runtime_error, since its bytes lead nowhere that could be hooked.
std::byte *follow_call_or_jump(std::byte *site);

} // namespace Vornelt::Event
