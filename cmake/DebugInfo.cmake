# The binaries that the build ships (vornelt.dll, the example plugins, the shared runtime DLLs) carry no
# debug information: each keeps it in a file of its own beside it, <binary>.debug, which the binary's
# debug link names, so that addr2line and gdb still resolve its addresses (they find the file beside the
# binary). The plugin kit installs the stripped binaries; `cmake --install ... --component debug` adds the
# debug files.

# vornelt_split_debug_info(TARGET): after each link, TARGET's debug information moves into its .debug file.
function(vornelt_split_debug_info target)
    add_custom_command(TARGET ${target} POST_BUILD
        COMMAND "${CMAKE_OBJCOPY}" --only-keep-debug "$<TARGET_FILE:${target}>" "$<TARGET_FILE:${target}>.debug"
        COMMAND "${CMAKE_OBJCOPY}" --strip-all "--add-gnu-debuglink=$<TARGET_FILE:${target}>.debug"
                "$<TARGET_FILE:${target}>"
        VERBATIM)
endfunction()

# vornelt_copy_stripped(SOURCE TARGET): TARGET becomes SOURCE without its debug information, which goes
# into TARGET.debug; done again only when SOURCE is newer. For binaries that the build does not link.
function(vornelt_copy_stripped source target)
    if(EXISTS "${target}.debug" AND NOT "${source}" IS_NEWER_THAN "${target}.debug")
        return()
    endif()
    execute_process(COMMAND "${CMAKE_OBJCOPY}" --only-keep-debug "${source}" "${target}.debug"
                    COMMAND_ERROR_IS_FATAL ANY)
    execute_process(COMMAND "${CMAKE_OBJCOPY}" --strip-all "--add-gnu-debuglink=${target}.debug" "${source}" "${target}"
                    COMMAND_ERROR_IS_FATAL ANY)
endfunction()
