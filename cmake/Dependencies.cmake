# The dependencies are built by scripts/bootstrap into .deps/prefix with the same toolchain.
set(VORNELT_DEPS_PREFIX "${CMAKE_SOURCE_DIR}/.deps/prefix" CACHE PATH "prefix of the cross-built dependencies")
list(APPEND CMAKE_PREFIX_PATH "${VORNELT_DEPS_PREFIX}")
list(APPEND CMAKE_FIND_ROOT_PATH "${VORNELT_DEPS_PREFIX}")

find_package(Lua CONFIG REQUIRED)
find_package(fmt 10.1 CONFIG REQUIRED)
find_package(nlohmann_json 3.11 CONFIG REQUIRED)
find_package(Ogg CONFIG REQUIRED)
find_package(Vorbis CONFIG REQUIRED)
find_package(GTest CONFIG REQUIRED)
find_package(benchmark CONFIG REQUIRED)
