# The POSIX serial driver, through its call table and on a pseudo-terminal.
if(NOT WIN32)
  thermo_test(posix_driver_test SOURCES posix_driver_test.cpp LIBS thermo_real)
endif()
