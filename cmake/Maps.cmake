# Map files written at build time by the map file writer (tools/mapwriter) into build/maps, from
# committed descriptions or from the writer's own generators. No map file is kept in git.
find_package(Python3 COMPONENTS Interpreter REQUIRED)
set(VORNELT_MAP_DIRECTORY "${CMAKE_BINARY_DIR}/maps")
set(VORNELT_MAP_WRITER "${CMAKE_SOURCE_DIR}/tools/mapwriter")
# The writer lays tags out from the tag definitions too.
file(GLOB VORNELT_MAP_WRITER_SOURCES CONFIGURE_DEPENDS "${VORNELT_MAP_WRITER}/*.py"
     "${CMAKE_SOURCE_DIR}/tools/codegen/tag_definitions/*.py")
list(APPEND VORNELT_MAP_WRITER_SOURCES "${CMAKE_SOURCE_DIR}/src/engine/tag_definitions/tag_definitions.json")

# vornelt_add_maps(TARGET [DESCRIPTIONS file...] [GENERATE args...] [SUBDIRECTORY dir]): a target that
# writes the maps of the description files, or runs a generator of the writer ("bulk 1000", "random
# --seed 1 --count 10"), into build/maps (or a folder below it).
function(vornelt_add_maps target)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "SUBDIRECTORY" "DESCRIPTIONS;GENERATE")
    set(output "${VORNELT_MAP_DIRECTORY}")
    if(arg_SUBDIRECTORY)
        set(output "${output}/${arg_SUBDIRECTORY}")
    endif()
    if(arg_DESCRIPTIONS)
        set(arguments write ${arg_DESCRIPTIONS})
    else()
        set(arguments ${arg_GENERATE})
    endif()
    set(stamp "${CMAKE_CURRENT_BINARY_DIR}/${target}.maps")
    add_custom_command(
        OUTPUT "${stamp}"
        COMMAND Python3::Interpreter "${VORNELT_MAP_WRITER}" ${arguments} --output "${output}" --stamp "${stamp}"
        DEPENDS ${VORNELT_MAP_WRITER_SOURCES} ${arg_DESCRIPTIONS}
        COMMENT "Writing the maps of ${target}"
        VERBATIM)
    add_custom_target(${target} ALL DEPENDS "${stamp}")
endfunction()
