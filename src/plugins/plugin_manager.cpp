#include "plugins/plugin_manager.hpp"

#include <cstdint>
#include <exception>
#include <optional>

#include <vornelt/command.hpp>
#include <vornelt/event/tick.hpp>
#include <vornelt/logger.hpp>
#include <vornelt/module.hpp>

#include "plugins/plugin_call.hpp"
#include "plugins/plugin_discovery.hpp"
#include "plugins/plugin_list.hpp"

namespace Vornelt::Plugins {

namespace {

using TickHandle = Event::EventListenerHandle<Event::TickEvent>;

/// The listener that loads the plugins on the next tick; replaced by every reload.
std::optional<TickHandle> first_tick_loader_handle;

/// Counts the dispatches of the tick event. Added before any plugin exists, it runs ahead of every
/// plugin's listener in each dispatch, so the count tells which dispatch a request of plugin code came in.
std::optional<TickHandle> tick_counter_handle;
std::uint64_t tick_dispatches = 0;

/// A reload that had to wait for plugin code to return. It runs on the first "before" tick event
/// dispatched after the request: a listener added during a dispatch is reached in that dispatch, and
/// a plugin that asks for a reload in every load would otherwise be reloaded again and again in one tick.
struct DeferredReload {
    TickHandle handle;
    std::uint64_t requested_in_dispatch;
};
std::optional<DeferredReload> deferred_reload;

void load_plugins_on_first_tick(const Event::TickEvent &) {
    // The plugins of the list as the tick found it; their loads cannot change it, since a reload waits
    // while plugin code runs.
    const std::size_t count = plugins.size();
    for(std::size_t i = 0; i < count && i < plugins.size(); i++) {
        if(!plugins[i]->loaded()) {
            plugins[i]->load();
        }
    }
    first_tick_loader_handle->remove();
}

TickHandle add_tick_listener(void (*listener)(const Event::TickEvent &)) {
    return {Event::EventHandler<Event::TickEvent>::add_listener_const(listener, Event::EVENT_PRIORITY_HIGHEST), false};
}

void register_first_tick_loader() {
    // A loader that has not run yet would load the new plugins just as well; one is enough.
    if(first_tick_loader_handle) {
        first_tick_loader_handle->remove();
    }
    first_tick_loader_handle = add_tick_listener(load_plugins_on_first_tick);
}

void count_tick_dispatch(const Event::TickEvent &) {
    ++tick_dispatches;
}

void cancel_deferred_reload() {
    if(deferred_reload) {
        deferred_reload->handle.remove();
        deferred_reload.reset();
    }
}

void reload_plugins() {
    cancel_deferred_reload(); // this reload answers it
    unload_plugins();
    init_plugins();
    register_first_tick_loader();
}

void reload_plugins_when_no_plugin_runs(const Event::TickEvent &event) {
    if(event.time != Event::EVENT_TIME_BEFORE || tick_dispatches <= deferred_reload->requested_in_dispatch ||
       plugin_call_running()) {
        return; // not the next tick yet, or still under plugin code (on another thread): wait
    }
    // No command is running any more that could report a failure.
    try {
        reload_plugins();
    }
    catch(const std::exception &error) {
        logger.error.logger_stream_print_formatted("Could not reload plugins: {}", error.what());
    }
}

bool reload_plugins_command(int, const char **) {
    // Reloading now would close the Lua state or free the library whose code asked for it.
    if(plugin_call_running()) {
        if(!deferred_reload) {
            logger.debug.logger_stream_print_line("Plugin code is running; the plugins are reloaded on the next tick.");
            deferred_reload = DeferredReload{add_tick_listener(reload_plugins_when_no_plugin_runs), tick_dispatches};
        }
        return true;
    }
    reload_plugins();
    return true;
}

} // namespace

void set_up_plugins() {
    if(!tick_counter_handle) {
        tick_counter_handle = add_tick_listener(count_tick_dispatch);
    }
    init_plugins();
    register_first_tick_loader();
    Command command("reload_plugins", "plugins", "Reloads all loaded plugins.", std::nullopt, reload_plugins_command,
                    false, 0, 0, true, false);
    command.register_command_impl(get_vornelt_module());
}

void init_plugins() {
    init_plugins_path();
    logger.info.logger_stream_print_line("Initializing plugins...");
    init_dll_plugins();
    init_lua_plugins();
}

void unload_plugins() {
    logger.info.logger_stream_print_line("Unloading plugins...");
    for(auto plugin = plugins.begin(); plugin != plugins.end();) {
        if((*plugin)->loaded() && (*plugin)->reloadable()) {
            (*plugin)->unload();
            // A plugin whose unload entry failed is still loaded, and stays.
            if(!(*plugin)->loaded()) {
                plugin = plugins.erase(plugin);
                continue;
            }
        }
        ++plugin;
    }
}

} // namespace Vornelt::Plugins
