# Cross-build for 64-bit Windows with Debian's mingw-w64 (posix threads
# flavour); the tests run under Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Debian's 64-bit loader itself, not the wrapper that looks for wine32.
find_program(THERMO_WINE NAMES wine64 wine HINTS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
if(THERMO_WINE)
  # Each run goes through the check of its prefix's seal against the
  # machine's serial ports (tests/wine/sealed-wine.sh).
  get_filename_component(thermo_sealed_wine ${CMAKE_CURRENT_LIST_DIR}/../tests/wine/sealed-wine.sh ABSOLUTE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${thermo_sealed_wine} ${THERMO_WINE})
endif()
