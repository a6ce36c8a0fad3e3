// The framework's own console commands and their hook-up to the game's console.
#pragma once

namespace Vornelt {

/// Registers the framework's `version` command, adds the console command listener, and sets up tab
/// completion and then the help listing. Called once at start-up, after the plugins are set up; its
/// errors end start-up.
void set_up_commands();

/// Registers the `version` command under the framework; the first step of `set_up_commands`.
void register_version_command();

/// The `version` command: prints the framework's version on the console.
bool version_command(int argument_count, const char **arguments);

} // namespace Vornelt
