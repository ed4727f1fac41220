# The simulated adapter and chip models, the sensor transactions on them, and
# the diagnosis of failed readings.
thermo_test(sim_test SOURCES sim_chip_test.cpp sim_adapter_test.cpp LIBS thermo_sim)
thermo_test(sensor_sim_test SOURCES sensor_sim_test.cpp LIBS thermo_sim)
thermo_test(diagnosis_test SOURCES diagnosis_test.cpp LIBS thermo_sim)
thermo_test(adapter_check_test SOURCES adapter_check_test.cpp LIBS thermo_sim)
thermo_test(ftdi_bitbang_test SOURCES ftdi_bitbang_test.cpp ftdi_open_test.cpp LIBS thermo_sim)
