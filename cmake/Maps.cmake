# Map files written at build time by the map file writer (tools/mapwriter) into build/maps, from
# committed descriptions or from the writer's own generators. No map file is kept in git.
find_package(Python3 COMPONENTS Interpreter REQUIRED)
set(VORNELT_MAP_DIRECTORY "${CMAKE_BINARY_DIR}/maps")
set(VORNELT_MAP_WRITER "${CMAKE_SOURCE_DIR}/tools/mapwriter")
# The writer lays tags out from the tag definitions too.
file(GLOB VORNELT_MAP_WRITER_SOURCES CONFIGURE_DEPENDS "${VORNELT_MAP_WRITER}/*.py"
     "${CMAKE_SOURCE_DIR}/tools/codegen/tag_definitions/*.py")
list(APPEND VORNELT_MAP_WRITER_SOURCES "${CMAKE_SOURCE_DIR}/src/engine/tag_definitions/tag_definitions.json")

# vornelt_add_maps(TARGET [DESCRIPTIONS file...] [GENERATE args...] [SUBDIRECTORY dir]
#                  [DATA dir DATA_FILES file...]): a target that writes the maps of the description files,
# or runs a generator of the writer ("bulk 1000", "random --seed 1 --count 10"), into build/maps (or a
# folder below it). The descriptions' blobs read their files from the DATA folder, which the build fills
# with DATA_FILES (outputs of custom commands).
function(vornelt_add_maps target)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "SUBDIRECTORY;DATA" "DESCRIPTIONS;GENERATE;DATA_FILES")
    set(output "${VORNELT_MAP_DIRECTORY}")
    if(arg_SUBDIRECTORY)
        set(output "${output}/${arg_SUBDIRECTORY}")
    endif()
    if(arg_DESCRIPTIONS)
        set(arguments write ${arg_DESCRIPTIONS})
        if(arg_DATA)
            list(APPEND arguments --data "${arg_DATA}")
        endif()
    else()
        set(arguments ${arg_GENERATE})
    endif()
    set(stamp "${CMAKE_CURRENT_BINARY_DIR}/${target}.maps")
    add_custom_command(
        OUTPUT "${stamp}"
        COMMAND Python3::Interpreter "${VORNELT_MAP_WRITER}" ${arguments} --output "${output}" --stamp "${stamp}"
        DEPENDS ${VORNELT_MAP_WRITER_SOURCES} ${arg_DESCRIPTIONS} ${arg_DATA_FILES}
        COMMENT "Writing the maps of ${target}"
        VERBATIM)
    add_custom_target(${target} ALL DEPENDS "${stamp}")
endfunction()
