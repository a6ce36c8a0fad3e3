# Warnings for the project's own code; dependencies are built without them.
add_library(vornelt_warnings INTERFACE)
target_compile_options(vornelt_warnings INTERFACE
    $<$<COMPILE_LANGUAGE:C,CXX>:-Wall -Wextra -Werror>
    $<$<COMPILE_LANGUAGE:CXX>:-Wnon-virtual-dtor -Wno-missing-field-initializers>)
