# Cross-builds for Windows with Debian's MinGW-w64 (the posix-threads variant,
# which has std::thread). RETROVA_WINDOWS_ARCH picks the target: i686 makes the
# 32-bit program that ships, x86_64 a 64-bit build of the same sources.
# RETROVA_WINDOWS_PREFIX names where the libraries built for the target
# (bzip2, liblzma, GoogleTest) were installed.
set(CMAKE_SYSTEM_NAME Windows)
if(NOT RETROVA_WINDOWS_ARCH)
  set(RETROVA_WINDOWS_ARCH i686)
endif()
set(CMAKE_SYSTEM_PROCESSOR ${RETROVA_WINDOWS_ARCH})
set(triple ${RETROVA_WINDOWS_ARCH}-w64-mingw32)
set(CMAKE_C_COMPILER ${triple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${triple}-g++-posix)
set(CMAKE_RC_COMPILER ${triple}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${triple} ${RETROVA_WINDOWS_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# One self-contained program: no MinGW runtime DLLs to ship beside it.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
# Toolchain variables are read again in every try_compile project.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES RETROVA_WINDOWS_ARCH RETROVA_WINDOWS_PREFIX)
# liblzma is linked statically; its header must not ask for the DLL.
set(CMAKE_C_FLAGS_INIT "-DLZMA_API_STATIC")
set(CMAKE_CXX_FLAGS_INIT "-DLZMA_API_STATIC")
