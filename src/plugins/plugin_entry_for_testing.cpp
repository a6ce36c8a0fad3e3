/*
 * Appends the plugin without initialising or loading it; the list owns the returned pointer.
 */
#include "plugins/plugin_entry_for_testing.hpp"

#include "plugins/plugin_list.hpp"

namespace Vornelt::Plugins {

Plugin *add_plugin_entry_for_testing(std::unique_ptr<Plugin> plugin) {
    plugins.push_back(std::move(plugin));
    return plugins.back().get();
}

} // namespace Vornelt::Plugins
