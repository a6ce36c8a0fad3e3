# The libraries of the fuzzing build, compiled natively from the pinned Debian source packages that
# scripts/bootstrap unpacks into .deps/src (scripts/deps.lock names them), so that the fuzz targets run
# the same Lua, libogg and libvorbis as the product. They are built with AddressSanitizer; the decoding
# libraries also with the fuzzer's coverage, which steers it through their decoding of our inputs.

# The unpacked source folder of a pinned package.
function(pinned_source_dir variable package)
    file(STRINGS "${vornelt_root}/scripts/deps.lock" lines REGEX "^${package}[ \t]")
    if(NOT lines)
        message(FATAL_ERROR "${package} is not pinned in scripts/deps.lock")
    endif()
    string(REGEX REPLACE "^[^ \t]+[ \t]+([^ \t]+).*" "\\1" version "${lines}")
    set(folder "${VORNELT_DEPS_SOURCES}/${package}-${version}")
    if(NOT EXISTS "${folder}")
        message(FATAL_ERROR "${folder} is missing: run scripts/bootstrap")
    endif()
    set(${variable} "${folder}" PARENT_SCOPE)
endfunction()

# Lua 5.3 as upstream's POSIX build makes it: C, LUA_COMPAT_5_2, 64-bit integers.
pinned_source_dir(lua_dir lua5.3)
include("${vornelt_root}/cmake/LuaRelease.cmake")
vornelt_require_lua_release("${lua_dir}/src/lua.h")
set(lua_core lapi lcode lctype ldebug ldo ldump lfunc lgc llex lmem lobject lopcodes lparser lstate
    lstring ltable ltm lundump lvm lzio lauxlib lbaselib lbitlib lcorolib ldblib liolib lmathlib
    loslib lstrlib ltablib lutf8lib loadlib linit)
list(TRANSFORM lua_core PREPEND "${lua_dir}/src/")
list(TRANSFORM lua_core APPEND ".c")
# Debian's build writes the header of the multiarch folder that its module paths name.
file(WRITE "${CMAKE_BINARY_DIR}/lua/lua5.3-deb-multiarch.h" "#define DEB_HOST_MULTIARCH \"i386-linux-gnu\"\n")
add_library(fuzz_lua STATIC ${lua_core})
target_compile_definitions(fuzz_lua PUBLIC LUA_COMPAT_5_2 PRIVATE LUA_USE_POSIX)
target_compile_options(fuzz_lua PRIVATE ${fuzz_compile_options} ${sanitize_dependency} -w)
target_include_directories(fuzz_lua SYSTEM PUBLIC "${lua_dir}/src" "${CMAKE_BINARY_DIR}/lua")
target_link_libraries(fuzz_lua PUBLIC m)

# libogg, with the integer types that its configure step would find.
pinned_source_dir(ogg_dir libogg)
set(INCLUDE_INTTYPES_H 1)
set(INCLUDE_STDINT_H 1)
set(INCLUDE_SYS_TYPES_H 1)
set(SIZE16 int16_t)
set(USIZE16 uint16_t)
set(SIZE32 int32_t)
set(USIZE32 uint32_t)
set(SIZE64 int64_t)
set(USIZE64 uint64_t)
configure_file("${ogg_dir}/include/ogg/config_types.h.in" "${CMAKE_BINARY_DIR}/ogg/include/ogg/config_types.h" @ONLY)
add_library(fuzz_ogg STATIC "${ogg_dir}/src/bitwise.c" "${ogg_dir}/src/framing.c")
target_include_directories(fuzz_ogg SYSTEM PUBLIC "${ogg_dir}/include" "${CMAKE_BINARY_DIR}/ogg/include")
target_compile_options(fuzz_ogg PRIVATE ${fuzz_compile_options} ${sanitize_dependency} ${steer_dependency} -w)

# libvorbis: the decoder and vorbisfile (the encoder is not needed).
pinned_source_dir(vorbis_dir libvorbis)
set(vorbis_sources mdct smallft block envelope window lsp lpc analysis synthesis psy info floor1 floor0 res0
    mapping0 registry codebook sharedbook lookup bitrate vorbisfile)
list(TRANSFORM vorbis_sources PREPEND "${vorbis_dir}/lib/")
list(TRANSFORM vorbis_sources APPEND ".c")
add_library(fuzz_vorbis STATIC ${vorbis_sources})
target_include_directories(fuzz_vorbis SYSTEM PUBLIC "${vorbis_dir}/include" PRIVATE "${vorbis_dir}/lib")
target_compile_options(fuzz_vorbis PRIVATE ${fuzz_compile_options} ${sanitize_dependency} ${steer_dependency} -w)
target_link_libraries(fuzz_vorbis PUBLIC fuzz_ogg m)

# fmt and nlohmann-json, header-only.
pinned_source_dir(fmt_dir fmtlib)
add_library(fuzz_fmt INTERFACE)
target_include_directories(fuzz_fmt SYSTEM INTERFACE "${fmt_dir}/include")
target_compile_definitions(fuzz_fmt INTERFACE FMT_HEADER_ONLY)
pinned_source_dir(json_dir nlohmann-json3)
add_library(fuzz_nlohmann_json INTERFACE)
target_include_directories(fuzz_nlohmann_json SYSTEM INTERFACE "${json_dir}/include")
