// The command registry in the game's console: the console command listener that runs the
// registry's commands typed there, silences the game's unknown-command message for such lines and
// steps around the console loader hook of the server extension Zelk.
#pragma once

#include <vornelt/api.hpp>
#include <vornelt/event/console_command.hpp>

/// Set while the game's print of its unknown-command message is filled with no-operations; the
/// bytes are restored at the next console command event.
VORNELT_C_API bool restore_unknown_command_message_print;

/// Null until the Zelk loader hook is stepped around; then the override's trampoline: the server
/// extension's relocated jump, followed by the jump back to the game's code after its five bytes.
VORNELT_C_API void *unknown_command_zelk_hook_override_return;

/// Hand-written stub, entered by the override's jump at the Zelk loader hook site; never called.
/// For a line that ran a command of the registry it runs the game's own five bytes there and skips
/// the server extension's loader; otherwise it enters the loader as before.
VORNELT_C_API void unknown_command_zelk_hook_override();

namespace Vornelt {

/// The console command listener (at the priority default, before and after): runs the typed line
/// when it names a registered command.
void on_console_command(Event::ConsoleCommandEvent &event);

} // namespace Vornelt
