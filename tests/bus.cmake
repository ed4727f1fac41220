# The bus master and sensor transactions on a recording driver.
thermo_test(bus_master_test
  SOURCES bus_master_test.cpp FakeLines.cpp ${THERMO_CORE_SOURCES})
