// The framework's own console commands and their hook-up to the game's console.
#pragma once

namespace Vornelt {

/// Registers the framework's `version` command. Called once at start-up, after the plugins are set up.
void set_up_commands();

/// The `version` command: prints the framework's version on the console.
bool version_command(int argument_count, const char **arguments);

} // namespace Vornelt
