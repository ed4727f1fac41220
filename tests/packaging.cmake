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
