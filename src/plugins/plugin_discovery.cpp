/*
 * Turns files of the plugins directory into entries of the shared plugin list. A pass skips files
 * that are already listed, appends a plugin for each other match and runs its init, whose result
 * becomes a log line. Exceptions are caught per file, so the walk goes on to the next one.
 */
#include "plugins/plugin_discovery.hpp"

#include <algorithm>
#include <exception>

#include <vornelt/log_safe_text.hpp>
#include <vornelt/logger.hpp>

#include "core/text_encoding.hpp"
#include "plugins/plugin_list.hpp"

namespace Vornelt::Plugins {

namespace {

bool has_plugin(const std::filesystem::path &path) {
    return std::any_of(plugins.begin(), plugins.end(),
                       [&](const std::unique_ptr<Plugin> &plugin) { return plugin->filepath() == path; });
}

void log_init_result(const Plugin &plugin, int result, const DiscoveryPass &pass) {
    switch(result) {
    case PLUGIN_INIT_SUCCESS:
        logger.debug.logger_stream_print_formatted("Plugin {} initialized successfully.",
                                                   TextEncoding::log_safe_text(plugin.name()));
        break;
    case PLUGIN_INIT_FAILURE:
        logger.warning.logger_stream_print_formatted("Plugin {} failed to initialize.",
                                                     TextEncoding::log_safe_text(plugin.name()));
        break;
    case PLUGIN_INIT_INCOMPATIBLE:
        logger.warning.logger_stream_print_formatted(
            "Failed to initialize plugin {}: plugin is not compatible with this version of Vornelt.",
            TextEncoding::log_safe_text(plugin.name()));
        break;
    case PLUGIN_INIT_MISSING:
        logger.warning.logger_stream_print_formatted(fmt::runtime(pass.missing_init_warning),
                                                     TextEncoding::log_safe_text(plugin.name()));
        break;
    default:
        break;
    }
}

} // namespace

void run_discovery_pass(const DiscoveryPass &pass) {
    for(const auto &entry : std::filesystem::directory_iterator(get_plugins_path())) {
        const std::filesystem::path &path = entry.path();
        // The extension is compared with its leading dot and by case: for L".dll", "a.dll" matches
        // and "a.DLL" does not.
        if(has_plugin(path) || path.extension().native() != pass.extension) {
            continue;
        }
        // Whatever a plugin throws, in its constructor or its init, costs only this file; plugin code
        // may throw anything, not only runtime errors.
        try {
            // Appended before init runs, so a plugin whose init fails or throws stays listed and
            // later passes skip its file; if construct throws, nothing is appended and a later
            // pass tries the file again.
            plugins.push_back(pass.construct(path));
            Plugin &plugin = *plugins.back();
            log_init_result(plugin, plugin.init(), pass);
        }
        catch(const DataDirectoryTaken &refusal) {
            // Caught ahead of std::exception, its base, which would otherwise take it; the message
            // already names the files, so log_failure is not used.
            logger.error.logger_stream_print_line(refusal.what());
        }
        catch(const std::exception &error) {
            pass.log_failure(TextEncoding::log_safe_text(TextEncoding::utf8_from(path.filename())), error.what());
        }
        catch(...) {
            pass.log_failure(TextEncoding::log_safe_text(TextEncoding::utf8_from(path.filename())), "Unknown error.");
        }
    }
}

} // namespace Vornelt::Plugins
