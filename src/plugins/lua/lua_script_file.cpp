#include "plugins/lua/lua_script_file.hpp"

#include <fstream>
#include <iterator>
#include <new>
#include <optional>
#include <string_view>

#include "plugins/lua/lua_error.hpp"

namespace Vornelt::Plugins {

namespace {

// The whole file; empty when it cannot be opened or read (a folder, say).
std::optional<std::string> read_file(const std::filesystem::path &path) {
    std::ifstream file(path, std::ios::binary);
    if(!file) {
        return std::nullopt;
    }
    try {
        std::string content{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
        if(file.bad()) {
            return std::nullopt;
        }
        return content;
    }
    catch(const std::bad_alloc &) {
        return std::nullopt;
    }
}

// What the auxiliary library's file loader skips before the chunk: a byte order mark and a comment
// line; the comment's line end stays.
std::string_view chunk_of(std::string_view content) {
    constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";
    if(content.substr(0, byte_order_mark.size()) == byte_order_mark) {
        content.remove_prefix(byte_order_mark.size());
    }
    if(!content.empty() && content.front() == '#') {
        auto line_end = content.find('\n');
        content.remove_prefix(line_end == std::string_view::npos ? content.size() : line_end);
    }
    return content;
}

} // namespace

bool load_lua_script_file(lua_State *state, const std::filesystem::path &path, const std::string &chunk_name) {
    if(load_lua_file(state, path, chunk_name) != LUA_OK) {
        lua_pop(state, 1);
        return false;
    }
    return true;
}

int load_lua_file(lua_State *state, const std::filesystem::path &path, const std::string &chunk_name) {
    auto content = read_file(path);
    if(!content) {
        const std::string message = "cannot read " + chunk_name.substr(chunk_name.empty() ? 0 : 1);
        push_error_message(state, message.c_str());
        return LUA_ERRFILE;
    }
    std::string_view chunk = chunk_of(*content);
    // Loading runs protected inside Lua: it raises nothing and leaves the chunk or a message.
    return luaL_loadbufferx(state, chunk.data(), chunk.size(), chunk_name.c_str(), nullptr);
}

} // namespace Vornelt::Plugins
