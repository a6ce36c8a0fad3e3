#include "plugins/lua/engine/engine_accessor_rules.hpp"

#include "engine/tag_data/tag_data_spaces.hpp"

namespace Vornelt::Plugins::EngineAccessors {

namespace {

/// Whether [address, address + size) lies inside the loaded map's tag data.
bool inside_tag_data(const char *address, std::uint32_t size) noexcept {
    return Engine::in_loaded_tag_data(reinterpret_cast<std::uintptr_t>(address), size);
}

/// The text of the string (or number, turned into its text in place) at `index` up to its first zero
/// character.
KeyText text_up_to_zero(lua_State *state, int index) {
    std::size_t length = 0;
    const char *text = lua_tolstring(state, index, &length);
    std::size_t up_to_zero = 0;
    while(up_to_zero < length && text[up_to_zero] != '\0') {
        up_to_zero++;
    }
    return KeyText{text, up_to_zero};
}

bool is_string_or_number(lua_State *state, int index) {
    const int type = lua_type(state, index);
    return type == LUA_TSTRING || type == LUA_TNUMBER;
}

/// How many characters the path at `path` has room for. Its size comes from the map, which may claim one
/// that reaches over other tags' paths: the path's own bytes are its text (`length` characters), the
/// terminator and the zeros that follow it, and a text that ends before the size keeps one of them as its
/// terminator. A path whose zeros run to its size holds as many characters as the size says (the game keeps
/// its terminator after them).
std::uint32_t path_room(const char *path, std::uint32_t size, std::uint32_t length) noexcept {
    std::uint32_t end = length;
    while(end < size && path[end] == '\0') {
        end++;
    }
    return end == size ? size : end - 1;
}

} // namespace

void raise_error(lua_State *state, const char *text) {
    luaL_error(state, "%s", text);
    __builtin_unreachable(); // lua_error does not return
}

void refuse_own_fields(lua_State *state) {
    if(lua_type(state, 2) == LUA_TSTRING) {
        string_key_of_record(state);
    }
}

KeyText string_key_of_record(lua_State *state) {
    const KeyText key = text_up_to_zero(state, 2);
    if(key == "_type" || key == "_data") {
        raise_error(state, "Invalid key");
    }
    return key;
}

KeyText key_of(lua_State *state, const char *error) {
    if(!is_string_or_number(state, 2)) {
        raise_error(state, error);
    }
    return text_up_to_zero(state, 2);
}

KeyText newindex_key_of_any_text(lua_State *state) {
    luaL_checklstring(state, 2, nullptr);
    return text_up_to_zero(state, 2);
}

void check_value_boolean(lua_State *state, const char *error) {
    if(!lua_isboolean(state, 3)) {
        raise_error(state, error);
    }
}

void check_value_integer(lua_State *state, const char *error) {
    if(!lua_isinteger(state, 3)) {
        raise_error(state, error);
    }
}

void check_value_number(lua_State *state, const char *error) {
    if(!lua_isnumber(state, 3)) {
        raise_error(state, error);
    }
}

void check_value_table(lua_State *state, const char *error) {
    if(!lua_istable(state, 3)) {
        raise_error(state, error);
    }
}

int read_unknown_key(lua_State *state) {
    raise_error(state, "Invalid key");
}

int write_unknown_key(lua_State *state) {
    raise_error(state, "Invalid key");
}

std::int64_t truncated_integer(float value) noexcept {
    constexpr float bound = 0x1p63F;
    if(std::isnan(value)) {
        return 0;
    }
    if(value >= bound) {
        return std::numeric_limits<std::int64_t>::max();
    }
    if(value < -bound) {
        return std::numeric_limits<std::int64_t>::min();
    }
    return static_cast<std::int64_t>(value);
}

int read_text_at(lua_State *state, const char *text) {
    if(text == nullptr) {
        lua_pushnil(state);
    }
    else {
        lua_pushstring(state, text);
    }
    return 1;
}

int read_path(lua_State *state, const char *path, std::uint32_t size) {
    if(path == nullptr || !inside_tag_data(path, size)) {
        lua_pushliteral(state, "");
    }
    else {
        lua_pushlstring(state, path, strnlen(path, size));
    }
    return 1;
}

int write_read_only(lua_State *state) {
    raise_error(state, "Invalid operation");
}

int write_unsupported(lua_State *state) {
    raise_error(state, "Unsupported operation");
}

int write_unit_interval(lua_State *state, float &member, const char *error) {
    const float value = float_from_number(luaL_checknumber(state, 3));
    if(!(value >= 0 && value <= 1)) {
        raise_error(state, error);
    }
    member = value;
    return 0;
}

unsigned boolean_bit_value(lua_State *state, const char *error) {
    check_value_boolean(state, error);
    return lua_toboolean(state, 3) ? 1 : 0;
}

int write_class(lua_State *state, Engine::TagClassInt &member, const char *error) {
    if(!is_string_or_number(state, 3)) {
        raise_error(state, error);
    }
    std::size_t length = 0;
    const char *name = lua_tolstring(state, 3, &length);
    member = Engine::tag_class_of_name(std::string_view(name, length));
    return 0;
}

int write_path(lua_State *state, char *path, std::uint32_t size, const char *error, const char *too_long) {
    if(!is_string_or_number(state, 3)) {
        raise_error(state, error);
    }
    std::size_t length = 0;
    const char *text = lua_tolstring(state, 3, &length);
    const bool inside = path != nullptr && inside_tag_data(path, size);
    const std::uint32_t old_length = inside ? static_cast<std::uint32_t>(strnlen(path, size)) : 0;
    if(length > (inside ? path_room(path, size, old_length) : 0)) {
        raise_error(state, too_long);
    }
    if(length > 0) {
        std::memcpy(path, text, length);
    }
    // Past the old text lie only zeros up to the room.
    if(length < old_length) {
        std::memset(path + length, 0, old_length - length);
    }
    return 0;
}

} // namespace Vornelt::Plugins::EngineAccessors
