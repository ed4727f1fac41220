# The Windows build: the Win32 serial driver through its kernel32 table (and
# once on the real kernel32, on a name no system has), the port list on a
# fake serial-comm map, the probe on COM10 (which the test prefix does not
# have), and a check that every .exe of the build stands alone, importing
# only DLLs that come with Windows.
#
# This file is also the import check itself, run as
#   cmake -DOBJDUMP=<objdump> -P win32.cmake <exe>...

# DLLs that every Windows installation has. Anything else (the compiler's
# runtime DLLs, Qt, ...) would have to ship beside the .exe.
set(THERMO_SYSTEM_DLLS
  kernel32 user32 gdi32 advapi32 shell32 ole32 oleaut32 comctl32 comdlg32
  uxtheme dwmapi imm32 winmm version shlwapi ws2_32 bcrypt crypt32 secur32
  ntdll msvcrt ucrtbase)

if(CMAKE_SCRIPT_MODE_FILE)
  cmake_minimum_required(VERSION 3.25)
  set(failed "")
  math(EXPR last "${CMAKE_ARGC} - 1")
  foreach(i RANGE 0 ${last})
    if(NOT CMAKE_ARGV${i} MATCHES "\\.exe$")
      continue()
    endif()
    set(exe "${CMAKE_ARGV${i}}")
    execute_process(COMMAND ${OBJDUMP} -p ${exe}
      OUTPUT_VARIABLE dump RESULT_VARIABLE status ERROR_VARIABLE err)
    if(NOT status EQUAL 0)
      message(SEND_ERROR "${exe}: objdump failed: ${err}")
      continue()
    endif()
    string(REGEX MATCHALL "DLL Name: [^\r\n]+" imports "${dump}")
    set(names "")
    foreach(line IN LISTS imports)
      string(REGEX REPLACE "^DLL Name: *" "" dll "${line}")
      string(STRIP "${dll}" dll)
      string(TOLOWER "${dll}" lower)
      string(REGEX REPLACE "\\.dll$" "" base "${lower}")
      list(APPEND names ${dll})
      if(NOT base IN_LIST THERMO_SYSTEM_DLLS AND NOT base MATCHES "^api-ms-win-")
        list(APPEND failed "${exe}: imports ${dll}")
      endif()
    endforeach()
    get_filename_component(shown ${exe} NAME)
    list(JOIN names ", " names)
    message(STATUS "${shown}: ${names}")
  endforeach()
  if(failed)
    list(JOIN failed "\n" failed)
    message(FATAL_ERROR "not a self-contained Windows program:\n${failed}")
  endif()
  return()
endif()

if(NOT WIN32)
  return()
endif()

thermo_test(win32_driver_test SOURCES win32_driver_test.cpp LIBS thermo_real)
thermo_test(portlist_win32_test SOURCES portlist_win32_test.cpp LIBS thermo_real)

# The real probe on a COM name beyond COM9 that leads nowhere in the test
# prefix: it must fail to open with the system's reason, not refuse the name.
if(CMAKE_CROSSCOMPILING AND THERMO_WINE)
  add_test(NAME win32_probe_missing_port
    COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/wine/probe-missing-port.sh
            ${THERMO_WINE} $<TARGET_FILE:ds162x-probe> COM10)
  set_tests_properties(win32_probe_missing_port PROPERTIES
    ENVIRONMENT "${THERMO_WINE_ENV}" FIXTURES_REQUIRED wine_prefix TIMEOUT 120)
endif()

# Every executable that the build makes, from every directory of the project.
function(thermo_built_executables dir out)
  set(found "")
  get_property(excluded DIRECTORY ${dir} PROPERTY EXCLUDE_FROM_ALL)
  if(NOT excluded)
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(t IN LISTS targets)
      get_target_property(type ${t} TYPE)
      get_target_property(notAll ${t} EXCLUDE_FROM_ALL)
      if(type STREQUAL "EXECUTABLE" AND NOT notAll)
        list(APPEND found ${t})
      endif()
    endforeach()
  endif()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    thermo_built_executables(${sub} more)
    list(APPEND found ${more})
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# Run once the whole project is configured, so that executables of
# directories added after this one are checked too.
function(thermo_add_import_check)
  thermo_built_executables(${PROJECT_SOURCE_DIR} exes)
  set(files "")
  foreach(t IN LISTS exes)
    list(APPEND files $<TARGET_FILE:${t}>)
  endforeach()
  add_test(NAME win32_imports
    COMMAND ${CMAKE_COMMAND} -DOBJDUMP=${CMAKE_OBJDUMP} -P ${CMAKE_CURRENT_FUNCTION_LIST_FILE} ${files})
endfunction()
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL thermo_add_import_check)
