/*
 * Puts the framework's own command into the registry and ties the registry to the game's console.
 * A step that throws keeps the later ones from running.
 */
#include "core/commands_set_up.hpp"

#include <vornelt/command.hpp>
#include <vornelt/engine/core.hpp>
#include <vornelt/event/console_command.hpp>

#include "core/console_command_list.hpp"
#include "core/console_commands.hpp"
#include "core/version.hpp"

namespace Vornelt {

bool version_command(int, const char **) {
    Engine::console_printf(Engine::ColorARGB{1.0F, 1.0F, 1.0F, 1.0F}, "Vornelt version %s", vornelt_version_text);
    return true;
}

void register_version_command() {
    // Takes no arguments, saves none, and is not public, so a plugin that tries to run it is
    // refused. Registration stores a copy, so a local object is enough.
    Command version("version", "vornelt", "Prints the current version of Vornelt", std::nullopt, version_command, false,
                    0, 0, true, false);
    version.register_command_impl(get_vornelt_module());
}

void set_up_commands() {
    register_version_command();
    Event::EventHandler<Event::ConsoleCommandEvent>::add_listener(on_console_command, Event::EVENT_PRIORITY_DEFAULT);
    set_up_commands_tab_completion();
    set_up_commands_help();
}

} // namespace Vornelt
