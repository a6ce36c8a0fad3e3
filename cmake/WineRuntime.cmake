# Windows programs of the build run under Wine: in a prefix of each run's own (scripts/with-display), made
# from the build's prefix inside the build folder, or in the build's prefix itself.
set(VORNELT_WINEPREFIX "${CMAKE_BINARY_DIR}/wineprefix")
configure_file("${CMAKE_SOURCE_DIR}/cmake/wine-run.in" "${CMAKE_BINARY_DIR}/wine-run" @ONLY
               FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                WORLD_READ WORLD_EXECUTE)
set(CMAKE_CROSSCOMPILING_EMULATOR "${CMAKE_BINARY_DIR}/wine-run")

# The shared GCC runtime: every module of the system uses the same one, so that exceptions and
# standard-library objects can cross module boundaries (a plugin's exception reaches the framework).
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libstdc++-6.dll
                OUTPUT_VARIABLE _stdcxx OUTPUT_STRIP_TRAILING_WHITESPACE)
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libgcc_s_dw2-1.dll
                OUTPUT_VARIABLE _libgcc OUTPUT_STRIP_TRAILING_WHITESPACE)
find_file(_winpthread libwinpthread-1.dll PATHS /usr/i686-w64-mingw32/lib REQUIRED NO_DEFAULT_PATH)
set(VORNELT_RUNTIME_DLLS "${_stdcxx}" "${_libgcc}" "${_winpthread}")
foreach(dll IN LISTS VORNELT_RUNTIME_DLLS)
    if(NOT EXISTS "${dll}")
        message(FATAL_ERROR "runtime DLL not found: ${dll}")
    endif()
endforeach()

# vornelt_copy_runtime(DIR): the runtime DLLs in DIR, stripped (their debug files beside them).
function(vornelt_copy_runtime dir)
    file(MAKE_DIRECTORY "${dir}")
    foreach(dll IN LISTS VORNELT_RUNTIME_DLLS)
        get_filename_component(name "${dll}" NAME)
        vornelt_copy_stripped("${dll}" "${dir}/${name}")
    endforeach()
endfunction()
