# Warnings for the project's own code; dependencies are built without them.
add_library(vornelt_warnings INTERFACE)
target_compile_options(vornelt_warnings INTERFACE
    $<$<COMPILE_LANGUAGE:C,CXX>:-Wall -Wextra -Werror>
    $<$<COMPILE_LANGUAGE:CXX>:-Wnon-virtual-dtor -Wno-missing-field-initializers>)

# Every entry from the game may find the stack at any multiple of 4 (cmake/toolchain-i686-mingw.cmake says
# why). The toolchain file's initial flags give both options to a fresh build folder and to the
# dependencies that scripts/bootstrap builds; this gives them also to a build folder whose cache kept the
# flags of a toolchain file without them.
add_compile_options($<$<COMPILE_LANGUAGE:C,CXX>:-mincoming-stack-boundary=2>
                    $<$<COMPILE_LANGUAGE:C,CXX>:-mpreferred-stack-boundary=2>)
