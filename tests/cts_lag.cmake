# Never a wrong number on an adapter whose CTS lags: the window's cycle, the
# probe and the logger over the simulated drivers' ways of reporting CTS.
thermo_test(cts_lag_sweep_test
  SOURCES cts_lag_sweep_test.cpp ${PROJECT_SOURCE_DIR}/probe/FlavourSim.cpp
  LIBS thermo_window thermo_probe thermo_sim)
