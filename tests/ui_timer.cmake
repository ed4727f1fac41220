# The window's timer on the real clock, on Qt and on Win32 (under Wine):
# ticks never come before their period is over.
if(NOT TARGET thermo_window OR NOT TARGET thermo_sim)
  return()
endif()

if(TARGET thermo_forms_qt)
  thermo_test(ui_qt_timer_test SOURCES ui_qt_timer_test.cpp
    LIBS thermo_window thermo_forms_qt thermo_sim)
endif()

if(WIN32 AND TARGET thermo_forms_win32)
  thermo_test(ui_win32_timer_test SOURCES ui_win32_timer_test.cpp
    LIBS thermo_window thermo_forms_win32 thermo_sim)
endif()
