# What both MinGW-w64 toolchain files share; each sets TOOLCHAIN_PREFIX and includes this.

# GoogleTest needs std::mutex, which GCC 12's win32 thread model lacks, so a build with tests
# uses the posix model. The setup itself uses Win32 threads directly: a build without tests (the
# shipped one) uses the win32 model and links no winpthread, about 30 KB less in front of the
# payloads.
if(DEFINED BUILD_TESTING AND NOT BUILD_TESTING)
  set(SETUP_THREAD_MODEL win32)
else()
  set(SETUP_THREAD_MODEL posix)
endif()
set(CMAKE_C_COMPILER ${TOOLCHAIN_PREFIX}-gcc-${SETUP_THREAD_MODEL})
set(CMAKE_CXX_COMPILER ${TOOLCHAIN_PREFIX}-g++-${SETUP_THREAD_MODEL})
set(CMAKE_RC_COMPILER ${TOOLCHAIN_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${TOOLCHAIN_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)

# Tests run the Windows binaries through Wine.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-exec.sh)
