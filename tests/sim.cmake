# The simulated adapter and chip models, and the sensor transactions on them.
thermo_test(sim_test SOURCES sim_chip_test.cpp sim_adapter_test.cpp LIBS thermo_sim)
thermo_test(sensor_sim_test SOURCES sensor_sim_test.cpp LIBS thermo_sim)
