// Running command lines, and saving and replaying the arguments of autosave commands.
#include <vornelt/command.hpp>

#include <cstdint>
#include <stdexcept>

#include <vornelt/config.hpp>
#include <vornelt/engine/core.hpp>
#include <vornelt/log_safe_text.hpp>
#include <vornelt/logger.hpp>
#include <vornelt/plugins/dll_plugin.hpp>

#include "core/code_page.hpp"
#include "core/command_line.hpp"
#include "plugins/plugin_call.hpp"

namespace Vornelt {

namespace {

constexpr Engine::ColorARGB console_white{1.0F, 1.0F, 1.0F, 1.0F};

std::string saved_arguments_key(const Command &command) {
    return "commands." + command.name;
}

/// What stands for the owner in messages: the plugin's name (as a log line shows it), or the framework's.
std::string owner_name(Plugins::Plugin *plugin) {
    return plugin == nullptr ? "vornelt" : TextEncoding::log_safe_text(plugin->name());
}

bool may_run(HMODULE caller, Plugins::Plugin *caller_plugin, const Command &command) {
    return caller == get_vornelt_module() || command.is_public || caller_plugin == *command.plugin;
}

/// Stores the arguments of a successful run in the owner's settings file. Console text arrives in
/// the ANSI code page and is stored as UTF-8. A failure is logged: it must not reach the console or
/// the game, and the file keeps its previous content.
void save_arguments(const Command &command, const std::vector<std::string> &arguments) {
    try {
        std::vector<std::string> utf8_arguments;
        utf8_arguments.reserve(arguments.size());
        for(const auto &argument : arguments) {
            utf8_arguments.push_back(ansi_to_utf8(argument));
        }
        auto line = unsplit_arguments(utf8_arguments);
        if(*command.plugin == nullptr) {
            auto &config = Config::get_config();
            config.set(saved_arguments_key(command), line);
            config.save();
        }
        else {
            auto config = Config::open_settings_file((*command.plugin)->directory() / "settings.json");
            config.set(saved_arguments_key(command), line);
            config.save();
        }
    }
    catch(const std::exception &error) {
        logger.error.logger_stream_print_formatted("Could not save the arguments of command {}: {}", command.name,
                                                   error.what());
    }
}

/// The saved arguments of `command`, converted back to the ANSI code page; empty when the settings
/// hold no text for it (a missing key, an object or array, a number, a boolean or null) or the text
/// has no ANSI form.
std::optional<std::vector<std::string>> read_saved_arguments(const Config::Config &config, const Command &command) {
    std::optional<std::string> text;
    try {
        text = config.get<std::string>(saved_arguments_key(command));
    }
    catch(const nlohmann::json::type_error &) {
        return std::nullopt;
    }
    if(!text) {
        return std::nullopt;
    }
    auto arguments = split_arguments(*text);
    for(auto &argument : arguments) {
        auto ansi = utf8_to_ansi(argument);
        if(!ansi) {
            return std::nullopt;
        }
        argument = std::move(*ansi);
    }
    return arguments;
}

} // namespace

CommandResult Command::execute_command_impl(HMODULE module, std::string line) {
    // Plugin code that asks for a line to run is still on the stack while the line runs.
    const bool called_by_plugin =
        Plugins::get_dll_plugin(module) != nullptr ||
        Plugins::get_dll_plugin(get_module_from_address(__builtin_return_address(0))) != nullptr;
    auto arguments = split_arguments(line);
    if(arguments.empty()) {
        return COMMAND_RESULT_NOT_FOUND; // an empty line or a comment names no command
    }
    std::string typed_name = std::move(arguments.front());
    arguments.erase(arguments.begin());

    std::shared_ptr<Command> command;
    for(const auto &registered : commands) {
        if(registered->full_name == typed_name) {
            command = registered; // kept alive while it runs, even if the registry changes meanwhile
            break;
        }
    }
    if(!command) {
        return COMMAND_RESULT_NOT_FOUND;
    }
    if(!command->plugin.has_value()) {
        logger.error.logger_stream_print_formatted("Could not get plugin for module handle {}",
                                                   reinterpret_cast<std::uintptr_t>(module));
        return COMMAND_RESULT_NOT_FOUND;
    }
    Plugins::Plugin *caller_plugin = Plugins::get_dll_plugin(module);
    if(!may_run(module, caller_plugin, *command)) {
        logger.warning.logger_stream_print_formatted("Plugin {} tried to call command {} from plugin {}",
                                                     owner_name(caller_plugin), command->name,
                                                     owner_name(*command->plugin));
        return COMMAND_RESULT_NOT_FOUND;
    }

    CommandResult result;
    {
        // While a plugin's code runs, the plugin system must not unload plugins under it.
        Plugins::PluginCallScope plugin_call(called_by_plugin || *command->plugin != nullptr);
        result = command->call(arguments);
    }
    if(command->autosave && result == COMMAND_RESULT_SUCCESS) {
        save_arguments(*command, arguments);
        return result;
    }
    switch(result) {
    case COMMAND_RESULT_NOT_ENOUGH_ARGUMENTS:
        Engine::console_printf(console_white, "Command %s failed: not enough arguments", typed_name.c_str());
        break;
    case COMMAND_RESULT_TOO_MANY_ARGUMENTS:
        Engine::console_printf(console_white, "Command %s failed: too many arguments", typed_name.c_str());
        break;
    case COMMAND_RESULT_ERROR:
        Engine::console_printf(console_white, "Command %s failed: error", typed_name.c_str());
        break;
    default:
        break;
    }
    return result;
}

void Command::load_commands_settings_impl(HMODULE module) {
    // Walk by index and hold each command: a command that runs may register further commands.
    if(module == get_vornelt_module()) {
        auto &config = Config::get_config();
        for(std::size_t i = 0; i < commands.size(); ++i) {
            std::shared_ptr<Command> command = commands[i];
            if(!command->plugin.has_value() || *command->plugin != nullptr ||
               !config.exists(saved_arguments_key(*command))) {
                continue;
            }
            auto arguments = read_saved_arguments(config, *command);
            if(!arguments || command->call(*arguments) != COMMAND_RESULT_SUCCESS) {
                logger.warning.logger_stream_print_formatted("Command {} failed to load from config", command->name);
            }
        }
        return;
    }

    Plugins::Plugin *plugin = Plugins::get_dll_plugin(module);
    if(plugin == nullptr) {
        throw std::runtime_error("Could not get plugin for module handle " +
                                 std::to_string(reinterpret_cast<std::uintptr_t>(module)));
    }
    auto config = Config::open_settings_file(plugin->directory() / "settings.json");
    for(std::size_t i = 0; i < commands.size(); ++i) {
        std::shared_ptr<Command> command = commands[i];
        if(command->plugin != plugin || !config.exists(saved_arguments_key(*command))) {
            continue;
        }
        auto arguments = read_saved_arguments(config, *command);
        if(!arguments) {
            throw std::runtime_error("Command " + command->name + " failed to load from config: its value is no text");
        }
        if(command->call(*arguments) != COMMAND_RESULT_SUCCESS) {
            logger.error.logger_stream_print_formatted("Command {} failed to load from config", command->name);
        }
    }
}

} // namespace Vornelt
