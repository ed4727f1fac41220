# Checks a Windows program with objdump -p, as a CTest test:
#
#   cmake -DOBJDUMP=x86_64-w64-mingw32-objdump -DPROGRAM=prog.exe -P check-pe.cmake
#
# It must be a GUI program (no console window beside the form) and import
# nothing but the system's own DLLs: the compiler's runtime (libstdc++,
# libgcc, winpthread) is linked in.
cmake_minimum_required(VERSION 3.25)

foreach(var OBJDUMP PROGRAM)
  if(NOT ${var})
    message(FATAL_ERROR "check-pe: ${var} not set")
  endif()
endforeach()

execute_process(COMMAND ${OBJDUMP} -p ${PROGRAM}
  OUTPUT_VARIABLE headers RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "check-pe: ${OBJDUMP} -p ${PROGRAM} failed")
endif()

if(NOT headers MATCHES "Subsystem[ \t]+0*2[ \t]+\\(Windows GUI\\)")
  message(FATAL_ERROR "check-pe: ${PROGRAM} is not a Windows GUI program")
endif()

# DLLs every Windows has, in its system directory.
set(system_dlls kernel32.dll user32.dll gdi32.dll msvcrt.dll advapi32.dll ntdll.dll)

string(REGEX MATCHALL "DLL Name: [^\r\n]+" imports "${headers}")
if(NOT imports)
  message(FATAL_ERROR "check-pe: no imports found in ${PROGRAM}")
endif()
set(foreign "")
foreach(line IN LISTS imports)
  string(REGEX REPLACE "DLL Name: " "" dll "${line}")
  string(STRIP "${dll}" dll)
  string(TOLOWER "${dll}" lower)
  message(STATUS "${PROGRAM} imports ${dll}")
  if(NOT lower IN_LIST system_dlls)
    list(APPEND foreign ${dll})
  endif()
endforeach()
if(foreign)
  message(FATAL_ERROR "check-pe: ${PROGRAM} needs DLLs that are not the system's: ${foreign}")
endif()
