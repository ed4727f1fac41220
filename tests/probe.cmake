# The adapter probe, on the simulated adapter.
thermo_test(probe_test
  SOURCES probe_test.cpp ${PROJECT_SOURCE_DIR}/probe/FlavourSim.cpp
  LIBS thermo_probe thermo_sim)

# The probe as a logger, on the simulated adapter and clock.
thermo_test(probe_watch_test
  SOURCES probe_watch_test.cpp ${PROJECT_SOURCE_DIR}/probe/FlavourSim.cpp
  LIBS thermo_probe thermo_sim)

# The probe on the POSIX driver, on a pseudo-terminal only.
if(NOT WIN32)
  thermo_test(probe_pty_test
    SOURCES probe_pty_test.cpp ${PROJECT_SOURCE_DIR}/probe/FlavourReal.cpp
    LIBS thermo_probe thermo_real)
endif()
