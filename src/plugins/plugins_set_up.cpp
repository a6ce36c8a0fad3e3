#include "plugins/plugins_set_up.hpp"

namespace Vornelt::Plugins {

void set_up_plugins() {
    // No plugins are discovered yet.
}

} // namespace Vornelt::Plugins
