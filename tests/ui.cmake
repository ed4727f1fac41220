# The thermometer window: its display text, the measurement cycle driven
# through the handlers on the simulated adapter (no toolkit), the main
# routine, the Qt window on the offscreen platform, and the demo under Xvfb
# (bare, and under openbox).
if(NOT TARGET thermo_window OR NOT TARGET thermo_sim)
  return()
endif()

# The form layer's threads (Synchronize, Queue, the worker's jobs).
thermo_test(forms_thread_test THREADS SOURCES forms_thread_test.cpp LIBS thermo_forms_headless)

thermo_test(ui_display_test SOURCES ui_display_test.cpp LIBS thermo_window thermo_sim)

# A German locale, made in the build tree, so that the locale test does not
# depend on what the machine has installed.
find_program(THERMO_LOCALEDEF localedef)
if(THERMO_LOCALEDEF AND NOT WIN32 AND EXISTS /usr/share/i18n/locales/de_DE)
  set(thermo_locales ${CMAKE_CURRENT_BINARY_DIR}/locales)
  add_custom_command(OUTPUT ${thermo_locales}/de_DE.UTF-8/LC_NUMERIC
    COMMAND ${CMAKE_COMMAND} -E make_directory ${thermo_locales}
    COMMAND ${THERMO_LOCALEDEF} -c -i de_DE -f UTF-8 ${thermo_locales}/de_DE.UTF-8 || true
    COMMENT "Generating the de_DE.UTF-8 locale for the tests")
  add_custom_target(thermo_test_locales DEPENDS ${thermo_locales}/de_DE.UTF-8/LC_NUMERIC)
  add_dependencies(ui_display_test thermo_test_locales)
  target_compile_definitions(ui_display_test PRIVATE THERMO_TEST_LOCPATH="${thermo_locales}")
endif()

# The window's behaviour with no toolkit: the headless widget set.
thermo_test(ui_cycle_test THREADS SOURCES ui_cycle_test.cpp
  LIBS thermo_window thermo_forms_headless thermo_sim)

# The bus work on its own thread: calls per tick, dropped ticks, changes and
# the close in the middle of a tick, an adapter pulled out and plugged back.
thermo_test(ui_bus_thread_test THREADS SOURCES ui_bus_thread_test.cpp
  LIBS thermo_window thermo_forms_headless thermo_sim)

# An adapter pulled out and plugged back, through the system driver's call
# table (Linux or Windows): no port of the machine is opened.
thermo_test(ui_driver_replug_test THREADS SOURCES ui_driver_replug_test.cpp
  LIBS thermo_window thermo_forms_headless thermo_real)

# The port list and the reading's hint through the window, on the headless
# widget set and the port list's seam (a fake device tree or registry).
thermo_test(ui_ports_test THREADS SOURCES ui_ports_test.cpp
  LIBS thermo_window thermo_forms_headless thermo_sim)

# The demo's simulated machine as its port list shows it.
thermo_test(ui_demo_ports_test SOURCES ui_demo_ports_test.cpp ${PROJECT_SOURCE_DIR}/ui/demo/DemoRoom.cpp
  LIBS thermo_window thermo_sim)

# The main routine itself, on the headless widget set with scripted events.
thermo_test(ui_main_test THREADS SOURCES ui_main_test.cpp
  LIBS thermo_window thermo_forms_headless thermo_sim)

# The Qt window on the offscreen platform (its own main: the QApplication
# comes before any widget).
if(TARGET thermo_forms_qt)
  thermo_test(ui_qt_test SOURCES ui_qt_test.cpp
    LIBS thermo_window thermo_forms_qt thermo_sim)
  # The platform it asks for, by the environment.
  thermo_test(ui_qt_platform_test SOURCES ui_qt_platform_test.cpp ${PROJECT_SOURCE_DIR}/ui/qt/Platform.cpp)
endif()

# The demo under Xvfb, watched with xprop (skipped when a tool is missing, a
# failure in CI). Only ever the demo: the real program would open /dev/ttyS0.
if(TARGET ds162x-thermometer-demo AND NOT WIN32)
  add_test(NAME ui_demo_xprop
    COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/ui_demo_xprop.sh $<TARGET_FILE:ds162x-thermometer-demo>)
  set_tests_properties(ui_demo_xprop PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 60)

  # The frame centred under a window manager that draws one (openbox).
  add_test(NAME ui_demo_frame
    COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/ui_demo_frame.sh $<TARGET_FILE:ds162x-thermometer-demo>)
  set_tests_properties(ui_demo_frame PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 60)
endif()

# The demo on a real Wayland compositor (weston, headless), with XWayland
# and without: the platform it comes up on, and with XWayland its request
# to be kept above.
if(TARGET thermo_forms_qt AND TARGET ds162x-thermometer-demo)
  find_package(Qt6 QUIET COMPONENTS Core)
  add_test(NAME ui_wayland
    COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/ui_wayland.sh $<TARGET_FILE:ds162x-thermometer-demo>
      ${QT6_INSTALL_PREFIX}/${QT6_INSTALL_PLUGINS}/platforms)
  set_tests_properties(ui_wayland PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 90)
endif()

# The whole program on Qt, from its main routine to a clean exit after the
# window is closed.
if(TARGET thermo_forms_qt)
  add_executable(ui_qt_program_test ${PROJECT_SOURCE_DIR}/ui/main.cpp ui_qt_program_test.cpp)
  target_link_libraries(ui_qt_program_test PRIVATE thermo_window thermo_forms_qt thermo_sim)
  add_test(NAME ui_qt_program_test COMMAND ui_qt_program_test)
  set_tests_properties(ui_qt_program_test PROPERTIES TIMEOUT 30 ENVIRONMENT QT_QPA_PLATFORM=offscreen)
endif()

# The status icon on a real X server with the real widget set: beside an X11
# system tray (trayer) under openbox, and with no tray at all; then the demo
# beside a tray that starts after it, quit from the icon's menu.
if(TARGET thermo_forms_qt AND TARGET ds162x-thermometer-demo)
  add_executable(ui_qt_tray_test ui_qt_tray_test.cpp)
  target_link_libraries(ui_qt_tray_test PRIVATE thermo_window thermo_forms_qt thermo_sim thermo_options GTest::gtest)
  add_test(NAME ui_qt_tray
    COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/ui_qt_tray.sh
      $<TARGET_FILE:ui_qt_tray_test> $<TARGET_FILE:ds162x-thermometer-demo>)
  set_tests_properties(ui_qt_tray PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 120)
endif()
