# Cross build for 64-bit Windows with Debian's mingw-w64 (posix thread model, so std::thread
# works). Use: cmake -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw64.cmake -DCLICKORY_WITH_GUI=OFF ...
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(CLICKORY_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${CLICKORY_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${CLICKORY_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${CLICKORY_MINGW_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${CLICKORY_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Without the runtime linked in, the programs need libstdc++/libgcc/winpthread DLLs beside
# them and fail silently where those are missing (a bare Wine prefix, a user's machine).
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

