# Checks with objdump -p that a Windows program is a GUI program, as a CTest
# test: started from Explorer it shows its window and no console beside it.
# (That it imports only the system's DLLs is win32_imports' check, for every
# .exe of the build.)
#
#   cmake -DOBJDUMP=x86_64-w64-mingw32-objdump -DPROGRAM=prog.exe -P check-gui-program.cmake
cmake_minimum_required(VERSION 3.25)

foreach(var OBJDUMP PROGRAM)
  if(NOT ${var})
    message(FATAL_ERROR "check-gui-program: ${var} not set")
  endif()
endforeach()

execute_process(COMMAND ${OBJDUMP} -p ${PROGRAM}
  OUTPUT_VARIABLE headers RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "check-gui-program: ${OBJDUMP} -p ${PROGRAM} failed")
endif()
if(NOT headers MATCHES "Subsystem[ \t]+0*2[ \t]+\\(Windows GUI\\)")
  message(FATAL_ERROR "check-gui-program: ${PROGRAM} is not a Windows GUI program")
endif()
message(STATUS "${PROGRAM}: Windows GUI")
