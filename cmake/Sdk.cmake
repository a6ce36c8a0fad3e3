# The kit for authors of DLL plugins, laid out by `cmake --install build --prefix DIR` (or scripts/sdk):
#
#   include/                 the public headers, and those of fmt, nlohmann-json and (in lua5.3/) Lua
#   lib/libvornelt.dll.a     the import library
#   bin/                     vornelt.dll and the shared runtime DLLs that every module uses, stripped (their
#                            debug files, <file>.debug, with --component debug)
#   lib/cmake/Vornelt/       the package: find_package(Vornelt) gives the target Vornelt::vornelt
#   cmake/                   the toolchain file of this build
#   docs/lua_keys.md         every key that Lua reaches in tag data and engine records, with its kind
include(CMakePackageConfigHelpers)

install(TARGETS vornelt RUNTIME DESTINATION bin ARCHIVE DESTINATION lib)
# The runtime DLLs as the build's own folder has them: stripped.
set(sdk_runtime_dlls)
foreach(dll IN LISTS VORNELT_RUNTIME_DLLS)
    get_filename_component(name "${dll}" NAME)
    list(APPEND sdk_runtime_dlls "${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/${name}")
endforeach()
install(FILES ${sdk_runtime_dlls} DESTINATION bin)
# The debug information of the kit's binaries, beside them, only when asked for: --component debug.
list(TRANSFORM sdk_runtime_dlls APPEND ".debug")
install(FILES "$<TARGET_FILE:vornelt>.debug" ${sdk_runtime_dlls} DESTINATION bin COMPONENT debug EXCLUDE_FROM_ALL)
install(DIRECTORY "${CMAKE_SOURCE_DIR}/include/vornelt" DESTINATION include)
install(DIRECTORY "${CMAKE_BINARY_DIR}/generated/include/vornelt" DESTINATION include) # the generated ones
foreach(dependency fmt nlohmann lua5.3)
    install(DIRECTORY "${VORNELT_DEPS_PREFIX}/include/${dependency}" DESTINATION include)
endforeach()
install(FILES "${CMAKE_SOURCE_DIR}/cmake/toolchain-i686-mingw.cmake" DESTINATION cmake)
install(FILES "${lua_key_reference}" DESTINATION docs)

set(sdk_package "${CMAKE_BINARY_DIR}/sdk-package")
configure_file("${CMAKE_SOURCE_DIR}/cmake/VorneltConfig.cmake.in" "${sdk_package}/VorneltConfig.cmake" @ONLY)
write_basic_package_version_file("${sdk_package}/VorneltConfigVersion.cmake" VERSION "${PROJECT_VERSION}"
                                 COMPATIBILITY SameMajorVersion)
install(FILES "${sdk_package}/VorneltConfig.cmake" "${sdk_package}/VorneltConfigVersion.cmake"
        DESTINATION lib/cmake/Vornelt)
