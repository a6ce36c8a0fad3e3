// What the tag bindings use of the Lua engine objects: the live proxies of the engine value records that tag
// structures hold (lua_push_meta_engine_point3_d, lua_push_meta_engine_tag_dependency, ...), and the shared
// Lua forms of handles and matrices.
#pragma once

#include <vornelt/plugins/lua_engine_conversions.hpp>
#include <vornelt/plugins/lua_engine_objects.hpp>
