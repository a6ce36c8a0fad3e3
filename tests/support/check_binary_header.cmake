# Checks the headers of a built binary: every given regular expression must match what
# `objdump -p` prints for it.
#   cmake -DOBJDUMP=<objdump> -DBINARY=<file> "-DEXPECT=<regex>;<regex>..." -P check_binary_header.cmake
include("${CMAKE_CURRENT_LIST_DIR}/objdump_headers.cmake")
require_variables(OBJDUMP BINARY EXPECT)
read_headers(dump "${OBJDUMP}" "${BINARY}")
# Only the headers: the tables that follow them (vornelt.dll exports some 38,000 names) are far too long
# for CMake's regular expressions, which recurse on each repetition.
string(FIND "${dump}" "The Data Directory" tables_start)
if(NOT tables_start EQUAL -1)
    string(SUBSTRING "${dump}" 0 ${tables_start} dump)
endif()
foreach(pattern IN LISTS EXPECT)
    if(NOT dump MATCHES "${pattern}")
        message(FATAL_ERROR "${BINARY}: no match for \"${pattern}\"")
    endif()
    message(STATUS "${BINARY}: ${pattern}")
endforeach()
