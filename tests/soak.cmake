# The measurement cycle over a long run with faults, on the simulated adapter.
if(TARGET thermo_window AND TARGET thermo_sim AND TARGET thermo_forms_headless)
  thermo_test(soak_test THREADS SOURCES soak_test.cpp
    LIBS thermo_window thermo_forms_headless thermo_sim)
endif()
