# The POSIX serial driver, through its call table and on a pseudo-terminal;
# the Linux port list and its FTDI chips on a fake sysfs tree.
if(NOT WIN32)
  thermo_test(posix_driver_test SOURCES posix_driver_test.cpp LIBS thermo_real)
  thermo_test(portlist_posix_test SOURCES portlist_posix_test.cpp LIBS thermo_real)
  thermo_test(posix_refusal_test SOURCES posix_refusal_test.cpp LIBS thermo_real)
  thermo_test(ftdi_chip_test SOURCES ftdi_chip_test.cpp LIBS thermo_probe thermo_real)
endif()
