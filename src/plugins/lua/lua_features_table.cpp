// Vornelt.features (client): Lua plugins ask for tags of other map files to be imported into every map
// that loads from then on, and clone tags, find copies and imported tags, reload a tag's data and
// redirect tag references in the loaded map.
//
// A plugin's requests live in its tag import list, keyed by the map text it gave: a map name, or a path
// inside its data directory. One map load listener, registered with the first table, carries out the
// requests of every Lua plugin before each map load.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include <vornelt/engine/tag.hpp>
#include <vornelt/event/map_load.hpp>
#include <vornelt/features/map_paths.hpp>
#include <vornelt/features/tag_data_importing.hpp>
#include <vornelt/log_safe_text.hpp>
#include <vornelt/logger.hpp>
#include <vornelt/plugins/lua_engine_conversions.hpp>
#include <vornelt/plugins/lua_plugin.hpp>

#include "core/text_encoding.hpp"
#include "plugins/lua/lua_api.hpp"
#include "plugins/lua/lua_error.hpp"

namespace Vornelt::Plugins {

namespace {

using Engine::ResourceHandle;
using Engine::Tag;

/// A string argument, by the library's check (a number is read as its text). [-0, +0, v]
std::string_view text_argument(lua_State *state, int argument) {
    std::size_t length = 0;
    const char *text = luaL_checklstring(state, argument, &length);
    return {text, length};
}

/// A tag handle argument: the low 32 bits of an integer, by the library's check. [-0, +0, v]
ResourceHandle handle_argument(lua_State *state, int argument) {
    return {static_cast<std::uint32_t>(luaL_checkinteger(state, argument))};
}

/// The map text of a request as a path of the file system.
std::filesystem::path map_text_path(std::string_view map) {
    return TextEncoding::path_from(map, TextEncoding::utf8_code_page);
}

/// Whether the map text of a request names a file in the plugin's data directory.
bool is_plugin_map_file(const LuaPlugin &plugin, std::string_view map) {
    return plugin.path_is_valid(map_text_path(map));
}

/// Whether a request for the map text may be recorded: a file of the plugin's data directory, or the
/// name of a map file of the game's map folders.
bool map_of_request_exists(const LuaPlugin &plugin, std::string_view map) {
    return is_plugin_map_file(plugin, map) || Features::get_map_entry(std::string(map).c_str()).has_value();
}

/// Pushes the tag table of a tag, or nil. [-0, +1, m]
void push_tag_or_nil(lua_State *state, const Tag *tag) {
    if(tag != nullptr) {
        lua_push_engine_tag(state, tag);
    }
    else {
        lua_pushnil(state);
    }
}

/// Records a request for the map text with `record` when the map is there to be imported from; raises
/// "Map not found." otherwise, and a runtime error of the request as its message. [-0, +0, v]
template <typename Record>
int record_request(lua_State *state, const LuaPlugin &plugin, std::string_view map, Record &&record) {
    bool found = true;
    raise_exceptions_as_lua_errors(state, [&] {
        found = map_of_request_exists(plugin, map);
        if(found) {
            record();
        }
        return 0;
    });
    if(!found) {
        raise_lua_error(state, "%s", "Map not found.");
    }
    return 0;
}

// importTagFromMap(map, tagPath, className)
int import_tag_from_map(lua_State *state) {
    LuaPlugin &plugin = get_calling_lua_plugin(state);
    refuse_while_state_closes(state);
    check_argument_count(state, {3}, "Invalid number of arguments in vornelt function features.import_tag_from_map.");
    const std::string_view map = text_argument(state, 1);
    const std::string_view tag_path = text_argument(state, 2);
    const std::string_view class_name = text_argument(state, 3);
    return record_request(state, plugin, map, [&] {
        plugin.add_tag_import(std::string(map), std::string(tag_path),
                              Engine::tag_class_from_string(std::string(class_name)));
    });
}

// importTagsFromMap(map)
int import_tags_from_map(lua_State *state) {
    LuaPlugin &plugin = get_calling_lua_plugin(state);
    refuse_while_state_closes(state);
    check_argument_count(state, {1}, "Invalid number of arguments in vornelt function features.import_tags_from_map.");
    const std::string_view map = text_argument(state, 1);
    return record_request(state, plugin, map, [&] { plugin.import_all_tags(std::string(map)); });
}

// clearTagImports(...)
int clear_tag_imports(lua_State *state) {
    LuaPlugin &plugin = get_calling_lua_plugin(state);
    plugin.clear_tag_imports();
    return 0;
}

// reloadTagData(handle) or reloadTagData(tagPath, className)
int reload_tag_data(lua_State *state) {
    get_calling_lua_plugin(state);
    check_argument_count(state, {1, 2}, "Invalid number of arguments in vornelt function features.reload_tag_data.");
    std::optional<ResourceHandle> handle;
    std::string_view tag_path;
    std::string_view class_name;
    if(lua_gettop(state) == 1 && lua_isnumber(state, 1)) {
        // A number with a fraction has no integer value and names the handle 0.
        handle = ResourceHandle{static_cast<std::uint32_t>(lua_tointeger(state, 1))};
    }
    else {
        tag_path = text_argument(state, 1);
        class_name = text_argument(state, 2);
    }
    bool found = true;
    raise_exceptions_as_lua_errors(state, [&] {
        const Tag *tag =
            handle ? Engine::get_tag(*handle)
                   : Engine::get_tag(std::string(tag_path), Engine::tag_class_from_string(std::string(class_name)));
        found = tag != nullptr;
        if(found) {
            Features::reload_tag_data(tag->handle);
        }
        return 0;
    });
    if(!found) {
        raise_lua_error(state, "%s", "Could not find tag in vornelt function features.reload_tag_data.");
    }
    return 0;
}

// replaceTagReferences(from, to)
int replace_tag_references(lua_State *state) {
    get_calling_lua_plugin(state);
    check_argument_count(state, {2},
                         "Invalid number of arguments in vornelt function features.replace_tag_dependencies.");
    const ResourceHandle from = handle_argument(state, 1);
    const ResourceHandle to = handle_argument(state, 2);
    return raise_exceptions_as_lua_errors(state, [&] {
        Features::replace_tag_references(from, to);
        return 0;
    });
}

// cloneTag(handle, name) -> the copy's handle
int clone_tag(lua_State *state) {
    get_calling_lua_plugin(state);
    check_argument_count(state, {2}, "Invalid number of arguments in vornelt function features.clone_tag.");
    const ResourceHandle source = handle_argument(state, 1);
    const std::string_view name = text_argument(state, 2);
    // The copy's path would end at the zero, and the copy could not be found by the name it was given.
    luaL_argcheck(state, name.find('\0') == std::string_view::npos, 2, "string contains zeros");
    ResourceHandle copy{};
    raise_exceptions_as_lua_errors(state, [&] {
        copy = Features::clone_tag(source, std::string(name));
        return 0;
    });
    lua_pushinteger(state, static_cast<lua_Integer>(copy.handle));
    return 1;
}

// getTagCopy(handle, name) -> the copy's tag table, or nil
int get_tag_copy(lua_State *state) {
    get_calling_lua_plugin(state);
    check_argument_count(state, {2}, "Invalid number of arguments in vornelt function features.get_tag_copy.");
    const ResourceHandle source = handle_argument(state, 1);
    const std::string_view name = text_argument(state, 2);
    const Tag *copy = nullptr;
    raise_exceptions_as_lua_errors(state, [&] {
        copy = Features::get_tag_copy(source, std::string(name));
        return 0;
    });
    push_tag_or_nil(state, copy);
    return 1;
}

// getImportedTag(map, tagPath, className) -> the imported tag's table, or nil
int get_imported_tag(lua_State *state) {
    get_calling_lua_plugin(state);
    check_argument_count(state, {3}, "Invalid number of arguments in vornelt function features.get_imported_tag.");
    const std::string_view map = text_argument(state, 1);
    const std::string_view tag_path = text_argument(state, 2);
    const std::string_view class_name = text_argument(state, 3);
    const Tag *imported = nullptr;
    raise_exceptions_as_lua_errors(state, [&] {
        imported = Features::get_imported_tag(std::string(map), std::string(tag_path),
                                              Engine::tag_class_from_string(std::string(class_name)));
        return 0;
    });
    push_tag_or_nil(state, imported);
    return 1;
}

/// The map file of a request's key: a file of the plugin's data directory as it stands, else the file of
/// the map of that name. Throws std::runtime_error "Map not found" when the name's file is gone.
std::filesystem::path map_file_of(const LuaPlugin &plugin, const std::string &key) {
    if(is_plugin_map_file(plugin, key)) {
        return map_text_path(key);
    }
    return Features::path_for_map_local(key.c_str());
}

/// Asks for the tags of one plugin's list, in key order; a request that fails is logged and skipped.
void import_requested_tags(const LuaPlugin &plugin) {
    const LuaPlugin::TagImports requests = plugin.imported_tags();
    for(const auto &[key, tags] : requests) {
        std::optional<std::filesystem::path> file;
        try {
            file = map_file_of(plugin, key);
        }
        catch(const std::runtime_error &) {
        }
        if(tags.empty()) {
            try {
                if(!file) {
                    throw std::runtime_error("Map not found");
                }
                Features::import_tags_from_map(*file);
            }
            catch(const std::runtime_error &) {
                logger.warning.logger_stream_print_formatted("Could not import tags from map: {}",
                                                             TextEncoding::log_safe_text(key));
            }
            continue;
        }
        for(const auto &[tag_path, tag_class] : tags) {
            if(file) {
                Features::import_tag_from_map(*file, tag_path, tag_class);
            }
            else {
                logger.warning.logger_stream_print_formatted("Could not import tag {} from map: {}",
                                                             TextEncoding::log_safe_text(tag_path),
                                                             TextEncoding::log_safe_text(key));
            }
        }
    }
}

void on_map_load_import_requested_tags(const Event::MapLoadEvent &event) {
    if(event.time != Event::EVENT_TIME_BEFORE) {
        return;
    }
    for(const LuaPlugin *plugin : get_lua_plugins()) {
        import_requested_tags(*plugin);
    }
}

const luaL_Reg features_functions[] = {
    {"importTagFromMap", import_tag_from_map},
    {"importTagsFromMap", import_tags_from_map},
    {"clearTagImports", clear_tag_imports},
    {"reloadTagData", reload_tag_data},
    {"replaceTagReferences", replace_tag_references},
    {"cloneTag", clone_tag},
    {"getTagCopy", get_tag_copy},
    {"getImportedTag", get_imported_tag},
    {nullptr, nullptr},
};

} // namespace

void lua_set_features_table(lua_State *state) {
    // Kept for the life of the process: it serves whatever Lua plugins there are at each map load.
    static bool map_load_listener_registered = false;
    if(!map_load_listener_registered) {
        // Lua's frames lie above this one: nothing may be thrown through them.
        try {
            Event::EventHandler<Event::MapLoadEvent>::add_listener_const(on_map_load_import_requested_tags,
                                                                         Event::EVENT_PRIORITY_LOWEST);
            map_load_listener_registered = true;
        }
        catch(const std::exception &error) {
            logger.error.logger_stream_print_formatted("Could not listen for map loads to import tags: {}",
                                                       error.what());
        }
    }
    lua_create_functions_table(state, "features", features_functions);
}

} // namespace Vornelt::Plugins
