// The shared Lua forms of engine values: handles, resolutions and matrices to Lua, colours and points
// from Lua (the tag table is lua_engine_tag_table.cpp's: it needs the tag bindings).
#include <vornelt/plugins/lua_engine_conversions.hpp>

#include <cstdint>
#include <string_view>

#include "plugins/lua/engine/engine_accessor_rules.hpp"
#include "plugins/lua/lua_error.hpp"

namespace Vornelt::Plugins {

namespace {

/// How an input conversion tests and takes each value.
struct InputForm {
    const char *field_error;
    const char *stack_error;
    /// In the stack form, how many values from `index` on must exist.
    int stack_minimum;
    bool integers;
};

constexpr InputForm color_form{"Expected number for color field.", "Could not get color from table or stack.", 4,
                               false};
constexpr InputForm color_int_form{"Expected integer for ColorARGBInt field.",
                                   "Could not get ColorARGBInt from table or stack.", 2, true};
constexpr InputForm point2_int_form{"Expected integer for Point2DInt field.",
                                    "Could not get Point2DInt from table or stack.", 2, true};
constexpr InputForm point3_form{"Expected number for Point3D field.", "Could not get Point3D from table or stack.", 2,
                                false};

/// One value of an input, as a Lua number or integer.
union InputValue {
    lua_Number number;
    lua_Integer integer;
};

InputValue take_value(lua_State *state, int index, const InputForm &form) {
    InputValue value{};
    if(form.integers) {
        if(!lua_isinteger(state, index)) {
            raise_lua_error(state, "%s", form.field_error);
        }
        value.integer = lua_tointeger(state, index);
    }
    else {
        if(!lua_isnumber(state, index)) {
            raise_lua_error(state, "%s", form.field_error);
        }
        value.number = lua_tonumber(state, index);
    }
    return value;
}

/// Reads the values of `keys` from the table at `index`, or as many values from the stack at `index` on.
template <std::size_t Count>
void read_input(lua_State *state, int index, const InputForm &form, const char *const (&keys)[Count],
                InputValue (&values)[Count]) {
    if(lua_type(state, index) == LUA_TTABLE) {
        for(std::size_t i = 0; i < Count; i++) {
            lua_getfield(state, index, keys[i]);
            values[i] = take_value(state, lua_gettop(state), form);
            lua_pop(state, 1);
        }
        return;
    }
    if(lua_gettop(state) < index + form.stack_minimum - 1) {
        raise_lua_error(state, "%s", form.stack_error);
    }
    for(std::size_t i = 0; i < Count; i++) {
        values[i] = take_value(state, index + static_cast<int>(i), form);
    }
}

float as_float(const InputValue &value) {
    return EngineAccessors::float_from_number(value.number);
}

template <typename Integer>
Integer low_bits(const InputValue &value) {
    return EngineAccessors::low_bits<Integer>(value.integer);
}

void set_integer(lua_State *state, const char *key, lua_Integer value) {
    lua_pushinteger(state, value);
    lua_setfield(state, -2, key);
}

/// Raises the matrix reader's error, with the position of the script line that wrote the matrix in front of
/// it, as every error of a tag field's accessor has. [-0, +1, v]
[[noreturn]] void raise_matrix_error(lua_State *state) {
    luaL_error(state, "%s", "Expected table");
    __builtin_unreachable();
}

/// Pushes the raw value at `key` of the table at `table`, which must itself be a table. [-0, +1, v]
void push_row(lua_State *state, int table, lua_Integer key) {
    if(lua_rawgeti(state, table, key) != LUA_TTABLE) {
        raise_matrix_error(state);
    }
}

} // namespace

Engine::ColorARGB lua_to_color_argb(lua_State *state, int index) {
    InputValue values[4];
    read_input(state, index, color_form, {"red", "green", "blue", "alpha"}, values);
    return Engine::ColorARGB{as_float(values[3]), as_float(values[0]), as_float(values[1]), as_float(values[2])};
}

Engine::ColorARGBInt lua_to_color_a_r_g_b_int(lua_State *state, int index) {
    InputValue values[4];
    read_input(state, index, color_int_form, {"red", "green", "blue", "alpha"}, values);
    return Engine::ColorARGBInt{low_bits<std::uint8_t>(values[2]), low_bits<std::uint8_t>(values[1]),
                                low_bits<std::uint8_t>(values[0]), low_bits<std::uint8_t>(values[3])};
}

Engine::Point2DInt lua_to_point2_d_int(lua_State *state, int index) {
    InputValue values[2];
    read_input(state, index, point2_int_form, {"x", "y"}, values);
    return Engine::Point2DInt{low_bits<std::int16_t>(values[0]), low_bits<std::int16_t>(values[1])};
}

Engine::Point3D lua_to_point3_d(lua_State *state, int index) {
    InputValue values[3];
    read_input(state, index, point3_form, {"x", "y", "z"}, values);
    return Engine::Point3D{as_float(values[0]), as_float(values[1]), as_float(values[2])};
}

void lua_push_engine_matrix(lua_State *state, const float (&matrix)[3][3]) {
    lua_createtable(state, 3, 0);
    for(int row = 0; row < 3; row++) {
        lua_createtable(state, 3, 0);
        for(int column = 0; column < 3; column++) {
            lua_pushnumber(state, matrix[row][column]);
            lua_rawseti(state, -2, column + 1);
        }
        lua_rawseti(state, -2, row + 1);
    }
}

std::shared_ptr<float[3][3]> lua_to_engine_matrix(lua_State *state, int index) {
    index = lua_absindex(state, index);
    if(lua_type(state, index) != LUA_TTABLE) {
        raise_matrix_error(state);
    }
    // Every cell is read before anything is allocated: a cell's error must not leave a matrix behind.
    float cells[3][3];
    for(int row = 0; row < 3; row++) {
        push_row(state, index, row + 1);
        const int row_index = lua_gettop(state);
        for(int column = 0; column < 3; column++) {
            lua_rawgeti(state, row_index, column + 1);
            cells[row][column] = EngineAccessors::float_from_number(luaL_checknumber(state, row_index + 1));
            lua_pop(state, 1);
        }
        lua_pop(state, 1);
    }
    auto matrix = std::make_shared<float[3][3]>();
    for(int row = 0; row < 3; row++) {
        for(int column = 0; column < 3; column++) {
            matrix[row][column] = cells[row][column];
        }
    }
    return matrix;
}

void lua_push_engine_resolution(lua_State *state, const Engine::Resolution &resolution) {
    lua_createtable(state, 0, 2);
    set_integer(state, "width", resolution.width);
    set_integer(state, "height", resolution.height);
}

void lua_push_engine_resource_handle(lua_State *state, const Engine::ResourceHandle *handle) {
    lua_createtable(state, 0, 3);
    set_integer(state, "handle", handle->handle);
    set_integer(state, "id", handle->id());
    set_integer(state, "index", handle->index());
}

} // namespace Vornelt::Plugins
