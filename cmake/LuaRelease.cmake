# The Lua release whose tables src/plugins/lua/engine/meta_object_fields.cpp reads slot by slot, through
# the library's private headers. Another release may lay its tables out otherwise, and the slots would
# be misread without a word, so a build against any other Lua is refused: a newer pin in
# scripts/deps.lock comes with a look at that file and a new release here.
set(VORNELT_LUA_RELEASE "5.3.6")

# vornelt_require_lua_release(HEADER): stops the configuration unless the lua.h at HEADER is of
# VORNELT_LUA_RELEASE.
function(vornelt_require_lua_release header)
    if(NOT EXISTS "${header}")
        message(FATAL_ERROR "No Lua header at ${header}: run scripts/bootstrap")
    endif()
    file(STRINGS "${header}" defines REGEX "^#define[ \t]+LUA_VERSION_(MAJOR|MINOR|RELEASE)[ \t]")
    set(release "")
    foreach(part MAJOR MINOR RELEASE)
        if(NOT defines MATCHES "LUA_VERSION_${part}[ \t]+\"([0-9]+)\"")
            message(FATAL_ERROR "${header} names no LUA_VERSION_${part}")
        endif()
        list(APPEND release "${CMAKE_MATCH_1}")
    endforeach()
    list(JOIN release "." release)
    if(NOT release STREQUAL VORNELT_LUA_RELEASE)
        message(FATAL_ERROR "${header} is of Lua ${release}; the meta objects read the tables of Lua "
                            "${VORNELT_LUA_RELEASE} (cmake/LuaRelease.cmake)")
    endif()
endfunction()
