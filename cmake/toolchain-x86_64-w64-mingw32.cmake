# Cross build of the same sources for 64-bit Windows. The product is the 32-bit build; this one
# exists for test machines whose kernel cannot run 32-bit Linux processes (and so cannot run
# Wine's 32-bit half): there the tests run as 64-bit programs under wine64.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR AMD64)

set(TOOLCHAIN_PREFIX x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-common.cmake)
