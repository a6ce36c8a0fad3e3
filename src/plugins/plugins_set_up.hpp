// The plugin system's set-up at start-up.
#pragma once

namespace Vornelt::Plugins {

void set_up_plugins();

} // namespace Vornelt::Plugins
