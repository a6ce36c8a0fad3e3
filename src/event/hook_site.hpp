// Finding the place to hook from a site of the game's code.
#pragma once

#include <cstddef>

namespace Vornelt::Event {

/// The destination of the 5-byte relative call (E8) or jump (E9) at `site`: the game's call of a
/// routine, or the jump with which another mod has already patched the site. Any other instruction
/// throws std::runtime_error, since its bytes lead nowhere that could be hooked.
std::byte *follow_call_or_jump(std::byte *site);

} // namespace Vornelt::Event
