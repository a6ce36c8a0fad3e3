# Shared by the binary checks run with `cmake -P`: requires the named -D variables and reads what
# `objdump -p` prints for a binary.

# require_variables(NAME...): fails unless each -DNAME=... was given.
function(require_variables)
    foreach(variable IN LISTS ARGN)
        if(NOT DEFINED ${variable})
            message(FATAL_ERROR "${CMAKE_SCRIPT_MODE_FILE} needs -D${variable}=...")
        endif()
    endforeach()
endfunction()

# read_headers(OUT OBJDUMP BINARY): OUT = the output of `objdump -p BINARY`.
function(read_headers out objdump binary)
    execute_process(COMMAND "${objdump}" -p "${binary}" OUTPUT_VARIABLE dump RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "${objdump} -p ${binary} failed (${status})")
    endif()
    set(${out} "${dump}" PARENT_SCOPE)
endfunction()
