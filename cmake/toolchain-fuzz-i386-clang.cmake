# The native fuzzing build (tests/fuzz): Debian's clang for 32-bit x86 Linux. The product is a 32-bit
# program: tag data holds 32-bit addresses, and sizes and offsets from files are computed in 32-bit
# words, so the fuzz targets run with the same data model (ILP32) natively on the x86-64 machine.
set(CMAKE_C_COMPILER clang-14)
set(CMAKE_CXX_COMPILER clang++-14)
set(CMAKE_C_FLAGS_INIT "-m32")
set(CMAKE_CXX_FLAGS_INIT "-m32")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-m32")
