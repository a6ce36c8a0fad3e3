# Checks that a DLL's export name table lists each given name exactly as written, without any
# decoration (no leading underscore, no "@n" suffix, no C++ mangling).
#   cmake -DOBJDUMP=<objdump> -DLIBRARY=<dll> -DSYMBOLS=<name>,<name>... -P check_exports.cmake
include("${CMAKE_CURRENT_LIST_DIR}/objdump_headers.cmake")
require_variables(OBJDUMP LIBRARY SYMBOLS)
read_headers(dump "${OBJDUMP}" "${LIBRARY}")

# The names follow the line "[Ordinal/Name Pointer] Table", one "[ordinal] name" line each.
string(FIND "${dump}" "[Ordinal/Name Pointer] Table" table_start)
if(table_start EQUAL -1)
    message(FATAL_ERROR "${LIBRARY} has no export name table")
endif()
string(SUBSTRING "${dump}" ${table_start} -1 table)
string(REGEX MATCHALL "\n[\t ]*\\[ *[0-9]+\\] [^\n]+" entries "${table}")
set(names "")
foreach(entry IN LISTS entries)
    string(REGEX REPLACE "^\n[\t ]*\\[ *[0-9]+\\] " "" name "${entry}")
    list(APPEND names "${name}")
endforeach()

string(REPLACE "," ";" wanted "${SYMBOLS}")
set(missing "")
foreach(symbol IN LISTS wanted)
    list(FIND names "${symbol}" index)
    if(index EQUAL -1)
        list(APPEND missing "${symbol}")
    else()
        message(STATUS "exported: ${symbol}")
    endif()
endforeach()
if(missing)
    message(FATAL_ERROR "not exported undecorated from ${LIBRARY}: ${missing}")
endif()
