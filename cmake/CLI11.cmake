# CLI11, the header-only command-line parser (Debian's libcli11-dev), as the
# target thermo_cli11. A native build takes the package's own CMake target.
# The Windows cross-build finds the headers outside its find root (they are
# the same for every target) and takes a copy of their folder alone, so that
# no other header of the build machine gets onto its include path.
if(CMAKE_CROSSCOMPILING)
  find_path(THERMO_CLI11_INCLUDE CLI/CLI.hpp PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH REQUIRED)
  set(thermo_cli11_copy ${CMAKE_BINARY_DIR}/cli11-include)
  file(COPY ${THERMO_CLI11_INCLUDE}/CLI DESTINATION ${thermo_cli11_copy})
  add_library(thermo_cli11 INTERFACE)
  target_include_directories(thermo_cli11 SYSTEM INTERFACE ${thermo_cli11_copy})
else()
  find_package(CLI11 CONFIG REQUIRED)
  add_library(thermo_cli11 INTERFACE)
  target_link_libraries(thermo_cli11 INTERFACE CLI11::CLI11)
endif()
