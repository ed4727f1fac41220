# The adapter probe, on the simulated adapter.
thermo_test(probe_test
  SOURCES probe_test.cpp probe_file_test.cpp ${PROJECT_SOURCE_DIR}/probe/FlavourSim.cpp
  LIBS thermo_probe thermo_sim)
target_compile_definitions(probe_test PRIVATE THERMO_VERSION="${PROJECT_VERSION}")

# The probe as a logger, on the simulated adapter and clock.
thermo_test(probe_watch_test
  SOURCES probe_watch_test.cpp probe_watch_files_test.cpp probe_watch_conversion_test.cpp
          probe_rows_test.cpp probe_watch_outputs_test.cpp probe_watch_schedule_test.cpp
          ${PROJECT_SOURCE_DIR}/probe/FlavourSim.cpp
  LIBS thermo_probe thermo_sim)

# The probe on the POSIX driver, on a pseudo-terminal only.
if(NOT WIN32)
  thermo_test(probe_pty_test
    SOURCES probe_pty_test.cpp ${PROJECT_SOURCE_DIR}/probe/FlavourReal.cpp
    LIBS thermo_probe thermo_real)
endif()

# The logger's files read by Python's csv module and XML parser, and Ctrl+C
# on the demo probe. Native only: it runs the programs as a user would.
if(NOT CMAKE_CROSSCOMPILING)
  add_executable(probe_watch_scenario probe_watch_scenario.cpp ${PROJECT_SOURCE_DIR}/probe/FlavourSim.cpp)
  target_link_libraries(probe_watch_scenario PRIVATE thermo_probe thermo_sim thermo_options)
  find_program(THERMO_PYTHON3 python3 REQUIRED)
  add_test(NAME probe_watch_files
    COMMAND ${THERMO_PYTHON3} ${CMAKE_CURRENT_SOURCE_DIR}/probe_watch_check.py
            $<TARGET_FILE:ds162x-probe-demo> $<TARGET_FILE:probe_watch_scenario>
            ${CMAKE_CURRENT_BINARY_DIR}/probe_watch_files)
  set_tests_properties(probe_watch_files PROPERTIES TIMEOUT 120)
endif()

# The probe's real-port trace, through the POSIX driver's call table on a
# simulated adapter: a fake driver as fast as any, and no device opened.
if(NOT WIN32)
  set(thermo_sim_bus_sources Adapter.cpp BusMonitor.cpp Chip.cpp Clock.cpp CtsReport.cpp DS162x.cpp)
  list(TRANSFORM thermo_sim_bus_sources PREPEND ${PROJECT_SOURCE_DIR}/sim/)
  thermo_test(probe_port_trace_test
    SOURCES probe_port_trace_test.cpp ${PROJECT_SOURCE_DIR}/probe/FlavourReal.cpp ${thermo_sim_bus_sources}
    LIBS thermo_probe thermo_real)
endif()

# The sigrok decodes run the README's command.
foreach(t probe_test probe_port_trace_test)
  if(TARGET ${t})
    target_compile_definitions(${t} PRIVATE THERMO_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  endif()
endforeach()

# The probe as a process: signals, missing standard descriptors, a write
# that fails. Runs the built programs (the real one on a pseudo-terminal).
if(NOT WIN32)
  thermo_test(probe_process_test SOURCES probe_process_test.cpp)
  add_dependencies(probe_process_test ds162x-probe ds162x-probe-demo)
  target_compile_definitions(probe_process_test PRIVATE
    THERMO_PROBE="$<TARGET_FILE:ds162x-probe>" THERMO_PROBE_DEMO="$<TARGET_FILE:ds162x-probe-demo>")
endif()
