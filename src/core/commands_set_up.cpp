#include "core/commands_set_up.hpp"

#include <vornelt/command.hpp>
#include <vornelt/engine/core.hpp>

#include "core/version.hpp"

namespace Vornelt {

bool version_command(int, const char **) {
    Engine::console_printf(Engine::ColorARGB{1.0F, 1.0F, 1.0F, 1.0F}, "Vornelt version %s", vornelt_version_text);
    return true;
}

void set_up_commands() {
    Command version("version", "vornelt", "Prints the current version of Vornelt", std::nullopt, version_command, false,
                    0, 0, true, false);
    version.register_command_impl(get_vornelt_module());
}

} // namespace Vornelt
