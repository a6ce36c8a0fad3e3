// Vornelt.logger: named loggers of a Lua plugin. The Lua object is a plain table that names its
// logger by `_name`; every call finds the logger anew by that name, and the table's collection
// removes it.
//
// The functions read their Lua arguments first and do their C++ work (logger lookups, text and path
// building) inside raise_exceptions_as_lua_errors, so no Lua error is raised while a C++ object lives.
#include <cstddef>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

#include <vornelt/lfmt.hpp>
#include <vornelt/log_safe_text.hpp>
#include <vornelt/logger.hpp>
#include <vornelt/module.hpp>
#include <vornelt/plugins/lua_plugin.hpp>

#include "core/text_encoding.hpp"
#include "plugins/lua/lua_api.hpp"
#include "plugins/lua/lua_error.hpp"

namespace Vornelt::Plugins {

namespace {

struct Level {
    Logger::LoggerStream Logger::*stream;
    const char *count_warning;
};

constexpr Level debug_level{&Logger::debug, "Invalid number of arguments for logger.debug."};
constexpr Level info_level{&Logger::info, "Invalid number of arguments for logger.info."};
constexpr Level warning_level{&Logger::warning, "Invalid number of arguments for logger.warning."};
constexpr Level error_level{&Logger::error, "Invalid number of arguments for logger.error."};
constexpr Level fatal_level{&Logger::fatal, "Invalid number of arguments for logger.fatal."};

struct Text {
    const char *data;
    std::size_t length;

    std::string string() const { return std::string(data, length); }
};

void warn(const char *text) noexcept {
    try {
        logger.warning.logger_stream_print_line(text);
    }
    catch(...) {
    }
}

/// The `_name` of the logger object at index 1, kept at index 1 in its place. [-0, +0, e]
Text logger_name(lua_State *state) {
    lua_getfield(state, 1, "_name");
    Text name{};
    name.data = luaL_checklstring(state, lua_gettop(state), &name.length);
    lua_replace(state, 1);
    return name;
}

/// The plugin's logger of that name; logs the warning and throws "Unknown logger." when there is none.
Logger &find_logger(const LuaPlugin &plugin, const Text &name) {
    Logger *found = plugin.get_logger(name.string());
    if(found == nullptr) {
        logger.warning.logger_stream_print_formatted("Could not get logger {} for plugin {}", name.string(),
                                                     TextEncoding::log_safe_text(plugin.filename()));
        throw std::runtime_error("Unknown logger.");
    }
    return *found;
}

template <const Level &level>
int lua_logger_print(lua_State *state) {
    LuaPlugin &plugin = get_calling_lua_plugin(state);
    const int count = lua_gettop(state);
    if(count < 2) {
        warn(level.count_warning);
        raise_lua_error(state, "Invalid number of arguments for logger print function.");
    }
    // The name takes the logger object's place: below the message's arguments, out of lfmt's way.
    const Text name = logger_name(state);
    Text message{};
    if(count == 2) {
        message.data = luaL_checklstring(state, 2, &message.length);
    }
    else {
        lua_pushcfunction(state, Lformat);
        lua_insert(state, 2);
        lua_call(state, count - 1, 1);
        message.data = lua_tolstring(state, 2, &message.length);
    }
    return raise_exceptions_as_lua_errors(state, [&] {
        Logger &target = find_logger(plugin, name);
        Logger::LoggerStream &stream = target.*level.stream;
        stream.buffer() << std::string_view(message.data, message.length);
        target.endl_impl(get_vornelt_module(), stream);
        return 0;
    });
}

int lua_logger_set_file(lua_State *state) {
    LuaPlugin &plugin = get_calling_lua_plugin(state);
    refuse_while_state_closes(state);
    const int count = lua_gettop(state);
    if(count != 2 && count != 3) {
        warn("Invalid number of arguments for logger.set_file.");
        raise_lua_error(state, "Invalid number of arguments for logger.set_file.");
    }
    const Text name = logger_name(state);
    Text path{};
    path.data = luaL_checklstring(state, 2, &path.length);
    const bool append = count == 2 || lua_toboolean(state, 3);

    return raise_exceptions_as_lua_errors(state, [&] {
        Logger &target = find_logger(plugin, name);
        const std::filesystem::path file =
            plugin.directory() /
            TextEncoding::path_from(std::string_view(path.data, path.length), TextEncoding::utf8_code_page);
        if(!plugin.path_is_valid(file)) {
            logger.warning.logger_stream_print_formatted(
                "Could not set logger file to {} for plugin {} because it is not in the plugin directory.",
                TextEncoding::log_safe_text(path.string()), TextEncoding::log_safe_text(plugin.filename()));
            throw std::runtime_error("Invalid file path.");
        }
        try {
            plugin.init_data_directory();
            target.set_file_impl(get_vornelt_module(), file, append);
        }
        catch(const std::runtime_error &error) {
            logger.warning.logger_stream_print_formatted(
                "Could not set logger file to {} for plugin {} because of an exception: {}",
                TextEncoding::log_safe_text(TextEncoding::utf8_from(file)),
                TextEncoding::log_safe_text(plugin.filename()), error.what());
            throw std::runtime_error("Could not set logger file.");
        }
        return 0;
    });
}

/// The collector hook: removes the logger that the table names. It raises nothing: a logger that is
/// already gone (a script renamed `_name` or ran the hook itself) or a `_name` that is no text is left
/// alone.
int lua_logger_gc(lua_State *state) {
    LuaPlugin *plugin = get_lua_plugin(state);
    if(plugin == nullptr) {
        warn("Could not get plugin for lua state.");
        return 0;
    }
    if(lua_type(state, 1) != LUA_TTABLE || lua_getfield(state, 1, "_name") != LUA_TSTRING) {
        return 0;
    }
    Text name{};
    name.data = lua_tolstring(state, -1, &name.length);
    try {
        plugin->remove_logger(name.string());
    }
    catch(...) {
    }
    return 0;
}

int lua_create_logger(lua_State *state) {
    LuaPlugin &plugin = get_calling_lua_plugin(state);
    refuse_while_state_closes(state);
    Text name{};
    name.data = luaL_checklstring(state, 1, &name.length);
    if(name.length == 0) {
        raise_lua_error(state, "Invalid logger name: name is empty.");
    }
    // The whole object, its metatable included, is built before the logger exists, so that a memory
    // error cannot leave a logger without the table whose collection removes it.
    lua_createtable(state, 0, 7);
    lua_pushlstring(state, name.data, name.length);
    lua_setfield(state, -2, "_name");
    static constexpr luaL_Reg functions[] = {{"debug", lua_logger_print<debug_level>},
                                             {"info", lua_logger_print<info_level>},
                                             {"warning", lua_logger_print<warning_level>},
                                             {"error", lua_logger_print<error_level>},
                                             {"fatal", lua_logger_print<fatal_level>},
                                             {"setFile", lua_logger_set_file},
                                             {nullptr, nullptr}};
    for(const luaL_Reg *function = functions; function->name != nullptr; function++) {
        lua_pushcfunction(state, function->func);
        lua_setfield(state, -2, function->name);
    }
    lua_createtable(state, 0, 1);
    lua_pushcfunction(state, lua_logger_gc);
    lua_setfield(state, -2, "__gc");

    raise_exceptions_as_lua_errors(state, [&] {
        if(plugin.get_logger(name.string()) != nullptr) {
            throw std::runtime_error("Could not create logger in function create_logger: logger already exists.");
        }
        plugin.add_logger(name.string());
        return 0;
    });
    lua_setmetatable(state, -2);
    return 1;
}

constexpr luaL_Reg logger_functions[] = {{"createLogger", lua_create_logger}, {nullptr, nullptr}};

} // namespace

void lua_set_logger_table(lua_State *state) {
    lua_create_functions_table(state, "logger", logger_functions);
}

} // namespace Vornelt::Plugins
