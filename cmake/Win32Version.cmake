# SPDX-License-Identifier: MIT
# The version resource of every Windows program (ui/win32/Version.rc.in),
# filled in from the project's version.
enable_language(RC)

# The copyright line of the licence, and the authors it names.
file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE THERMO_COPYRIGHT REGEX "^Copyright " LIMIT_COUNT 1)
string(REGEX REPLACE "^Copyright \\(c\\) [0-9, -]+ " "" THERMO_AUTHORS "${THERMO_COPYRIGHT}")

# thermo_win32_version(TARGET DESCRIPTION): a version resource for the
# program TARGET, named after it.
function(thermo_win32_version target description)
  set(THERMO_RC_NAME ${target})
  set(THERMO_RC_FILE ${target}.exe)
  set(THERMO_RC_DESCRIPTION "${description}")
  set(v ${PROJECT_VERSION_MAJOR} ${PROJECT_VERSION_MINOR} ${PROJECT_VERSION_PATCH} 0)
  list(JOIN v "," THERMO_RC_VERSION)
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}-version.rc)
  configure_file(${PROJECT_SOURCE_DIR}/ui/win32/Version.rc.in ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
endfunction()
