// The least the tag bindings need of the Lua engine objects before those are built: each value record's
// proxy is a table that holds only the record's address as `_data`, as the Lua core's other record seams
// do; the handle and matrix tables are whole. The engine objects replace this file.
#include "plugins/lua/tag_bindings/engine_value_proxies.hpp"

#include "plugins/lua/tag_bindings/tag_binding_rules.hpp"

namespace Vornelt::Plugins {

namespace {

// Leaves one new table on the stack. The light userdata is a bare pointer: Lua neither copies the
// record nor keeps it alive, so the table is of use only as long as the record stays at that
// address.
void push_address_table(lua_State *state, void *address) {
    lua_createtable(state, 0, 1);
    lua_pushlightuserdata(state, address);
    lua_setfield(state, -2, "_data");
}

// Expects the table on top of the stack. Pushing the value moves the table to -2, and lua_setfield
// pops the value again, so calls can follow one another on the same table.
void set_integer(lua_State *state, const char *key, lua_Integer value) {
    lua_pushinteger(state, value);
    lua_setfield(state, -2, key);
}

} // namespace

// Each function must return with its new table on top of the stack, because
// TagBindings::read_value then sets the life on whatever lies there.
#define VORNELT_PENDING_VALUE_PROXY(function, type)                                                                   \
    void function(lua_State *state, Engine::type &record) {                                                           \
        push_address_table(state, &record);                                                                           \
    }

VORNELT_PENDING_VALUE_PROXY(lua_push_meta_engine_tag_dependency, TagDependency)
VORNELT_PENDING_VALUE_PROXY(lua_push_meta_engine_tag_data_offset, TagDataOffset)
VORNELT_PENDING_VALUE_PROXY(lua_push_meta_engine_color_a_r_g_b, ColorARGB)
VORNELT_PENDING_VALUE_PROXY(lua_push_meta_engine_color_a_r_g_b_int, ColorARGBInt)
VORNELT_PENDING_VALUE_PROXY(lua_push_meta_engine_color_r_g_b, ColorRGB)
VORNELT_PENDING_VALUE_PROXY(lua_push_meta_engine_point2_d, Point2D)
VORNELT_PENDING_VALUE_PROXY(lua_push_meta_engine_point2_d_int, Point2DInt)
VORNELT_PENDING_VALUE_PROXY(lua_push_meta_engine_point3_d, Point3D)
VORNELT_PENDING_VALUE_PROXY(lua_push_meta_engine_vector2_d, Vector2D)
VORNELT_PENDING_VALUE_PROXY(lua_push_meta_engine_vector3_d, Vector3D)
VORNELT_PENDING_VALUE_PROXY(lua_push_meta_engine_euler2_d, Euler2D)
VORNELT_PENDING_VALUE_PROXY(lua_push_meta_engine_euler3_d, Euler3D)
VORNELT_PENDING_VALUE_PROXY(lua_push_meta_engine_plane2_d, Plane2D)
VORNELT_PENDING_VALUE_PROXY(lua_push_meta_engine_plane3_d, Plane3D)
VORNELT_PENDING_VALUE_PROXY(lua_push_meta_engine_quaternion, Quaternion)
VORNELT_PENDING_VALUE_PROXY(lua_push_meta_engine_rectangle2_d, Rectangle2D)

#undef VORNELT_PENDING_VALUE_PROXY

void lua_push_engine_matrix(lua_State *state, const float (&matrix)[3][3]) {
    // Lua counts from 1, so matrix[0][2] ends up as the table's [1][3]. Each lua_rawseti pops what
    // it stores, which leaves the outer table on top after every row.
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
    // A relative index would go astray once rows are pushed: -1 would then mean the row and not
    // the matrix.
    index = lua_absindex(state, index);
    if(lua_type(state, index) != LUA_TTABLE) {
        luaL_error(state, "%s", "Expected table");
    }
    // Every cell is read before anything is allocated: a cell's error must not leave a matrix behind.
    float cells[3][3];
    for(int row = 0; row < 3; row++) {
        if(lua_rawgeti(state, index, row + 1) != LUA_TTABLE) {
            luaL_error(state, "%s", "Expected table");
        }
        // The row's position is fixed here, so the cell fetched next always lies at row_index + 1.
        // A missing cell is nil there, which luaL_checknumber refuses with an error.
        const int row_index = lua_gettop(state);
        for(int column = 0; column < 3; column++) {
            lua_rawgeti(state, row_index, column + 1);
            cells[row][column] = TagBindings::float_from_number(luaL_checknumber(state, row_index + 1));
            lua_pop(state, 1);
        }
        // Drops the row, so the stack is back at its height on entry before the next one is
        // fetched.
        lua_pop(state, 1);
    }
    // This may throw std::bad_alloc, which write_matrix catches and turns into a Lua error.
    auto matrix = std::make_shared<float[3][3]>();
    for(int row = 0; row < 3; row++) {
        for(int column = 0; column < 3; column++) {
            matrix[row][column] = cells[row][column];
        }
    }
    return matrix;
}

// The handle must not be null, as it is read without a check.
void lua_push_engine_resource_handle(lua_State *state, const Engine::ResourceHandle *handle) {
    lua_createtable(state, 0, 3);
    set_integer(state, "handle", handle->handle);
    set_integer(state, "id", handle->id());
    set_integer(state, "index", handle->index());
}

} // namespace Vornelt::Plugins
