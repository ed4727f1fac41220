# The window on the Win32 widget set, under Wine (it needs an X display:
# scripts/test-windows.sh starts an Xvfb when there is none); the icon,
# version and manifest the Windows programs carry; and that they are GUI
# programs. (win32_imports, in win32.cmake, checks that they need no DLL
# beside the system's.)
if(NOT WIN32 OR NOT TARGET thermo_forms_win32 OR NOT TARGET thermo_sim)
  return()
endif()

thermo_test(ui_win32_test SOURCES ui_win32_test.cpp
  LIBS thermo_window thermo_forms_win32 thermo_sim)
# The resources of the widget set (its manifest among them) in a program.
thermo_test(ui_win32_theme_test SOURCES ui_win32_theme_test.cpp LIBS thermo_forms_win32)

# Xvfb has no window manager: Wine is told so for the window tests, or it
# waits two seconds for one at every window it hides.
if(CMAKE_CROSSCOMPILING AND THERMO_WINE)
  add_test(NAME ui_win32_unmanaged
    COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/wine/unmanaged-windows.sh ${THERMO_WINE} ui_win32_test.exe)
  set_tests_properties(ui_win32_unmanaged PROPERTIES
    ENVIRONMENT "${THERMO_WINE_ENV}" FIXTURES_REQUIRED wine_prefix FIXTURES_SETUP ui_win32_unmanaged)
  set_property(TEST ui_win32_test APPEND PROPERTY FIXTURES_REQUIRED ui_win32_unmanaged)
endif()

foreach(program ds162x-thermometer ds162x-thermometer-demo)
  if(NOT TARGET ${program})
    return()
  endif()
endforeach()

# The programs are read as files, never run.
thermo_test(ui_win32_resources_test SOURCES ui_win32_resources_test.cpp LIBS version)
add_dependencies(ui_win32_resources_test ds162x-thermometer ds162x-thermometer-demo)
target_compile_definitions(ui_win32_resources_test PRIVATE
  THERMO_REAL_EXE="$<TARGET_FILE:ds162x-thermometer>"
  THERMO_DEMO_EXE="$<TARGET_FILE:ds162x-thermometer-demo>"
  THERMO_VERSION="${PROJECT_VERSION}"
  THERMO_VERSION_MAJOR=${PROJECT_VERSION_MAJOR}
  THERMO_VERSION_MINOR=${PROJECT_VERSION_MINOR})

foreach(program ds162x-thermometer ds162x-thermometer-demo)
  add_test(NAME ui_win32_gui_${program}
    COMMAND ${CMAKE_COMMAND} -DOBJDUMP=${CMAKE_OBJDUMP} -DPROGRAM=$<TARGET_FILE:${program}>
            -P ${CMAKE_CURRENT_SOURCE_DIR}/wine/check-gui-program.cmake)
endforeach()
