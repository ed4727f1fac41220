# The logger's service unit as the build made it, checked by systemd's own
# tool. Native only: the unit is for Linux.
if(NOT CMAKE_CROSSCOMPILING AND TARGET ds162x-probe)
  find_program(THERMO_SYSTEMD_ANALYZE systemd-analyze REQUIRED)
  add_test(NAME logger_unit_verify
    COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/logger_unit.sh
            ${PROJECT_BINARY_DIR}/packaging/ds162x-logger@.service $<TARGET_FILE:ds162x-probe>
            $<TARGET_FILE:ds162x-probe-demo> ${PROJECT_BINARY_DIR}/packaging/logger.conf)
  set_tests_properties(logger_unit_verify PROPERTIES TIMEOUT 60)
endif()

# The udev rule for the FTDI chips, by udev's own parser where it can run
# here (status 77 otherwise: skipped, with the reason).
if(NOT CMAKE_CROSSCOMPILING)
  add_test(NAME udev_rule_check
    COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/udev_rule.sh ${PROJECT_SOURCE_DIR}/packaging/70-ds162x-ftdi.rules)
  set_tests_properties(udev_rule_check PROPERTIES TIMEOUT 60 SKIP_RETURN_CODE 77)
endif()

# The window demo answers --help and --version under its own name, without
# a window (no display needed), and refuses any other argument.
if(NOT CMAKE_CROSSCOMPILING AND TARGET ds162x-thermometer-demo)
  foreach(row "version~--version~^ds162x-thermometer-demo ${PROJECT_VERSION}\n$"
              "help~--help~^Usage: ds162x-thermometer-demo \\[--help \\| --version\\]\n.*simulated"
              "refusal~-x~unknown argument '-x'\nUsage: ds162x-thermometer-demo ")
    string(REPLACE "~" ";" row "${row}")
    list(GET row 0 name)
    list(GET row 1 argument)
    list(GET row 2 expected)
    add_test(NAME ui_demo_${name} COMMAND ds162x-thermometer-demo ${argument})
    set_tests_properties(ui_demo_${name} PROPERTIES PASS_REGULAR_EXPRESSION "${expected}" TIMEOUT 10)
  endforeach()
endif()
