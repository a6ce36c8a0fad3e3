# Checks the headers of a built binary: every given regular expression must match what
# `objdump -p` prints for it.
#   cmake -DOBJDUMP=<objdump> -DBINARY=<file> "-DEXPECT=<regex>;<regex>..." -P check_binary_header.cmake
foreach(variable OBJDUMP BINARY EXPECT)
    if(NOT DEFINED ${variable})
        message(FATAL_ERROR "check_binary_header.cmake needs -D${variable}=...")
    endif()
endforeach()

execute_process(COMMAND "${OBJDUMP}" -p "${BINARY}" OUTPUT_VARIABLE dump RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "${OBJDUMP} -p ${BINARY} failed (${status})")
endif()
foreach(pattern IN LISTS EXPECT)
    if(NOT dump MATCHES "${pattern}")
        message(FATAL_ERROR "${BINARY}: no match for \"${pattern}\"")
    endif()
    message(STATUS "${BINARY}: ${pattern}")
endforeach()
