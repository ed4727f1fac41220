# The thermometer window: its display text, the measurement cycle driven
# through the handlers on the simulated adapter (no toolkit), the main
# routine, the Qt window on the offscreen platform, and the demo under Xvfb.
if(NOT TARGET thermo_window OR NOT TARGET thermo_sim)
  return()
endif()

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
thermo_test(ui_cycle_test SOURCES ui_cycle_test.cpp
  LIBS thermo_window thermo_forms_headless thermo_sim)
