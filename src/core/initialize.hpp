// Start-up: the one-time initialiser that the library entry point runs when the game attaches the
// framework, and the client's first-tick handler that finishes the set-up once the game runs.
#pragma once

#include <vornelt/event/tick.hpp>

namespace Vornelt {

/// Sets the whole framework up, in its fixed order. Ends the process on a failure it cannot go on from.
void initialize() noexcept;

/// The client's first-tick listener: removes itself, then sets up on-screen text and subtitles.
void on_first_tick(const Event::TickEvent &event);

/// `console_debug [enable]`: switches the echo of log lines into the game console on or off, or logs it.
bool console_debug_command(int argument_count, const char **arguments);

} // namespace Vornelt
