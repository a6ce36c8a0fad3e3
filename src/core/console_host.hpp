// Whether the game is a console program (the dedicated server).
#pragma once

namespace Vornelt {

/// True when the process's executable is built for the Windows console subsystem. Decided once per process.
bool is_console_host() noexcept;

} // namespace Vornelt
