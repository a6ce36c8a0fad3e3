# The dependencies are built by scripts/bootstrap into .deps/prefix with the same toolchain.
set(VORNELT_DEPS_PREFIX "${CMAKE_SOURCE_DIR}/.deps/prefix" CACHE PATH "prefix of the cross-built dependencies")
list(APPEND CMAKE_PREFIX_PATH "${VORNELT_DEPS_PREFIX}")
list(APPEND CMAKE_FIND_ROOT_PATH "${VORNELT_DEPS_PREFIX}")

find_package(Lua CONFIG REQUIRED)
# The Lua sources that the library was built from, of the version that scripts/deps.lock pins: the meta
# objects read the slots of its tables.
file(STRINGS "${CMAKE_SOURCE_DIR}/scripts/deps.lock" lua_lock_line REGEX "^lua5\\.3[ \t]")
string(REGEX REPLACE "^lua5\\.3[ \t]+([^ \t]+).*$" "\\1" lua_locked_version "${lua_lock_line}")
set(VORNELT_LUA_SOURCE_DIR "${CMAKE_SOURCE_DIR}/.deps/src/lua5.3-${lua_locked_version}/src")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/scripts/deps.lock")
if(NOT EXISTS "${VORNELT_LUA_SOURCE_DIR}/lobject.h")
    message(FATAL_ERROR "No Lua sources in ${VORNELT_LUA_SOURCE_DIR}: run scripts/bootstrap")
endif()
# Both the headers that the framework compiles against and the sources whose private headers the meta
# objects read are of the one release whose tables those read.
include(LuaRelease)
vornelt_require_lua_release("${VORNELT_LUA_SOURCE_DIR}/lua.h")
get_target_property(lua_include_directories Lua::lua INTERFACE_INCLUDE_DIRECTORIES)
foreach(directory IN LISTS lua_include_directories)
    if(EXISTS "${directory}/lua.h")
        vornelt_require_lua_release("${directory}/lua.h")
    endif()
endforeach()
find_package(fmt 10.1 CONFIG REQUIRED)
find_package(nlohmann_json 3.11 CONFIG REQUIRED)
find_package(Ogg CONFIG REQUIRED)
find_package(Vorbis CONFIG REQUIRED)
find_package(GTest CONFIG REQUIRED)
find_package(benchmark CONFIG REQUIRED)
