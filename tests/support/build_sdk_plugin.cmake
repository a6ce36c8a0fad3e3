# Lays the plugin kit out from the build (cmake --install) and builds the example DLL plugin Console Guard
# and the whole plugin of docs/plugins.md out of tree against it, as a plugin author does: with the kit's
# toolchain file and find_package(Vornelt). Each must import from vornelt.dll and export its four entries. Every public header of the kit must
# compile there too, and the package's target must give the option of the game's stack alignment to a
# plugin whose own toolchain file does not.
# The kit's binaries must be stripped, with debug links through which their addresses resolve. Its key
# reference must list the keys that an author looks for, with their kinds.
#   cmake -DBUILD_DIR=<build> -DSOURCE_DIR=<source> -DWORK_DIR=<dir> -DOBJDUMP=<objdump> -DNM=<nm>
#         -DADDR2LINE=<addr2line> -P build_sdk_plugin.cmake
include("${CMAKE_CURRENT_LIST_DIR}/objdump_headers.cmake")
require_variables(BUILD_DIR SOURCE_DIR WORK_DIR OBJDUMP NM ADDR2LINE)

file(REMOVE_RECURSE "${WORK_DIR}")
set(kit "${WORK_DIR}/kit")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${kit}" OUTPUT_QUIET
                COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND "${CMAKE_COMMAND}" -S "${SOURCE_DIR}/examples/plugins/console_guard" -B "${WORK_DIR}/guard"
                        "-DCMAKE_TOOLCHAIN_FILE=${kit}/cmake/toolchain-i686-mingw.cmake" "-DCMAKE_PREFIX_PATH=${kit}"
                        -DCMAKE_BUILD_TYPE=Release
                OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND "${CMAKE_COMMAND}" --build "${WORK_DIR}/guard" OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)

# The whole DLL plugin of docs/plugins.md, with the CMakeLists.txt it shows for Console Guard, built from
# the text of the document itself so that the example cannot fall behind the headers.
file(READ "${SOURCE_DIR}/docs/plugins.md" plugins_document)
function(document_block variable opening)
    string(FIND "${plugins_document}" "${opening}" start)
    if(start EQUAL -1)
        message(FATAL_ERROR "docs/plugins.md: no block that opens with \"${opening}\"")
    endif()
    string(LENGTH "${opening}" opening_length)
    math(EXPR start "${start} + ${opening_length}")
    string(SUBSTRING "${plugins_document}" ${start} -1 rest)
    string(FIND "${rest}" "\n```" end)
    string(SUBSTRING "${rest}" 0 ${end} block)
    set(${variable} "${block}\n" PARENT_SCOPE)
endfunction()
set(counter_project "${WORK_DIR}/counter")
document_block(counter_source "```cpp\n// counter.cpp:")
document_block(counter_cmake "```cmake\ncmake_minimum_required")
string(REPLACE "console_guard" "counter" counter_cmake "cmake_minimum_required${counter_cmake}")
file(WRITE "${counter_project}/counter.cpp" "// counter.cpp:${counter_source}")
file(WRITE "${counter_project}/CMakeLists.txt" "${counter_cmake}")
execute_process(COMMAND "${CMAKE_COMMAND}" -S "${counter_project}" -B "${counter_project}/build"
                        "-DCMAKE_TOOLCHAIN_FILE=${kit}/cmake/toolchain-i686-mingw.cmake" "-DCMAKE_PREFIX_PATH=${kit}"
                        -DCMAKE_BUILD_TYPE=Release
                OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND "${CMAKE_COMMAND}" --build "${counter_project}/build" COMMAND_ERROR_IS_FATAL ANY)

# A library that includes every public header. It is built with a toolchain file of its author's own,
# which does not assume the game's 4-byte stack alignment: the package's target gives that option.
set(headers_project "${WORK_DIR}/headers")
file(GLOB_RECURSE headers RELATIVE "${kit}/include" "${kit}/include/vornelt/*.hpp")
list(TRANSFORM headers PREPEND "#include <")
list(TRANSFORM headers APPEND ">\n")
file(WRITE "${headers_project}/headers.cpp" ${headers})
file(WRITE "${headers_project}/CMakeLists.txt"
     "cmake_minimum_required(VERSION 3.20)\nproject(headers CXX)\nfind_package(Vornelt 1 REQUIRED)\n"
     "add_library(headers STATIC headers.cpp)\ntarget_link_libraries(headers PRIVATE Vornelt::vornelt)\n")
set(stack_option "-mincoming-stack-boundary=2")
file(READ "${kit}/cmake/toolchain-i686-mingw.cmake" toolchain)
string(REPLACE " ${stack_option}" "" toolchain "${toolchain}")
string(REPLACE " -mpreferred-stack-boundary=2" "" toolchain "${toolchain}")
if(toolchain MATCHES "stack-boundary")
    message(FATAL_ERROR "the kit's toolchain file sets the stack alignment in a way this test does not take out")
endif()
file(WRITE "${headers_project}/toolchain.cmake" "${toolchain}")
execute_process(COMMAND "${CMAKE_COMMAND}" -S "${headers_project}" -B "${headers_project}/build"
                        "-DCMAKE_TOOLCHAIN_FILE=${headers_project}/toolchain.cmake" "-DCMAKE_PREFIX_PATH=${kit}"
                        -DCMAKE_EXPORT_COMPILE_COMMANDS=ON
                OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND "${CMAKE_COMMAND}" --build "${headers_project}/build" OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
file(READ "${headers_project}/build/compile_commands.json" headers_commands)
if(NOT headers_commands MATCHES "headers\\.cpp" OR NOT headers_commands MATCHES " ${stack_option} ")
    message(FATAL_ERROR "Vornelt::vornelt does not give ${stack_option}:\n${headers_commands}")
endif()

foreach(plugin "${WORK_DIR}/guard/console_guard.dll" "${counter_project}/build/counter.dll")
    read_headers(dump "${OBJDUMP}" "${plugin}")
    foreach(pattern "DLL Name: vornelt.dll" "plugin_metadata" "plugin_init" "plugin_load" "plugin_unload")
        if(NOT dump MATCHES "${pattern}")
            message(FATAL_ERROR "${plugin}: no \"${pattern}\"")
        endif()
    endforeach()
    message(STATUS "built ${plugin} against the kit in ${kit}")
endforeach()

# What an author of a weapon script looks for: the class, a block of the weapon, a key of its elements,
# and a key of an object's vitals, as the game's layouts name them.
file(READ "${kit}/docs/lua_keys.md" key_reference)
foreach(row "| `weap` | [Weapon](#tag-structure-weapon) |"
            "| `magazines` | block of [WeaponMagazine](#tag-structure-weaponmagazine) | no |"
            "| `roundsLoadedMaximum` | int16 | yes |"
            "| `health` | `f32` | number | number |")
    string(FIND "${key_reference}" "${row}" found)
    if(found EQUAL -1)
        message(FATAL_ERROR "${kit}/docs/lua_keys.md: no row \"${row}\"")
    endif()
endforeach()

# The kit's binaries carry no debug information but a debug link to their .debug file, which the kit's
# debug component lays out beside them: through it an address of vornelt.dll resolves to its source.
file(GLOB kit_binaries "${kit}/bin/*.dll")
foreach(binary IN LISTS kit_binaries)
    execute_process(COMMAND "${OBJDUMP}" -h "${binary}" OUTPUT_VARIABLE sections COMMAND_ERROR_IS_FATAL ANY)
    if(sections MATCHES "\\.debug_" OR NOT sections MATCHES "\\.gnu_debuglink")
        message(FATAL_ERROR "${binary}: not stripped with a debug link:\n${sections}")
    endif()
endforeach()
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${kit}" --component debug OUTPUT_QUIET
                COMMAND_ERROR_IS_FATAL ANY)
set(function "__ZN7Vornelt8Features41loading_screen_background_actual_durationEv")
execute_process(COMMAND "${NM}" "${kit}/bin/vornelt.dll.debug" OUTPUT_VARIABLE symbols COMMAND_ERROR_IS_FATAL ANY)
if(NOT symbols MATCHES "([0-9a-f]+) T ${function}\n")
    message(FATAL_ERROR "vornelt.dll.debug: no ${function}")
endif()
execute_process(COMMAND "${ADDR2LINE}" -f -e "${kit}/bin/vornelt.dll" "0x${CMAKE_MATCH_1}" OUTPUT_VARIABLE line
                COMMAND_ERROR_IS_FATAL ANY)
if(NOT line MATCHES "src/features/loading_screen\\.cpp:[0-9]+")
    message(FATAL_ERROR "the address 0x${CMAKE_MATCH_1} of vornelt.dll does not resolve: ${line}")
endif()
