# The adapter probe, on the simulated adapter.
thermo_test(probe_test
  SOURCES probe_test.cpp probe_file_test.cpp ${PROJECT_SOURCE_DIR}/probe/FlavourSim.cpp
  LIBS thermo_probe thermo_sim)

# The probe on the POSIX driver, on a pseudo-terminal only.
if(NOT WIN32)
  thermo_test(probe_pty_test
    SOURCES probe_pty_test.cpp ${PROJECT_SOURCE_DIR}/probe/FlavourReal.cpp
    LIBS thermo_probe thermo_real)
endif()

# The probe's real-port trace, through the POSIX driver's call table on a
# simulated adapter: a fake driver as fast as any, and no device opened.
if(NOT WIN32)
  set(thermo_sim_bus_sources Adapter.cpp BusMonitor.cpp Chip.cpp Clock.cpp DS162x.cpp)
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
