# SPDX-License-Identifier: MIT
# The RPM package, from the same installation as the Debian package, for
# Fedora and openSUSE: Requires computed by rpmbuild from the programs, the
# changelog converted from packaging/changelog, and the package owning only
# its own directories. Included by packaging/CMakeLists.txt.

set(CPACK_RPM_FILE_NAME RPM-DEFAULT)  # <name>-<version>-<release>.<arch>.rpm
set(CPACK_RPM_PACKAGE_RELEASE 1)
set(CPACK_RPM_PACKAGE_LICENSE MIT)
# RPM's summaries begin with a capital, Debian's do not.
string(SUBSTRING "${CPACK_PACKAGE_DESCRIPTION_SUMMARY}" 0 1 first)
string(SUBSTRING "${CPACK_PACKAGE_DESCRIPTION_SUMMARY}" 1 -1 rest)
string(TOUPPER "${first}" first)
set(CPACK_RPM_PACKAGE_SUMMARY "${first}${rest}")
set(CPACK_RPM_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_RPM_PACKAGE_GROUP "Applications/System")
set(CPACK_RPM_SPEC_MORE_DEFINE "%define packager ${CPACK_PACKAGE_CONTACT}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_RELOCATABLE OFF)  # the desktop file and metainfo name /usr

# The directories of the desktop's file system layout belong to it (the
# filesystem, hicolor-icon-theme, man, systemd and udev packages), not to
# this package.
set(hicolor /usr/${icon_dir})
set(CPACK_RPM_EXCLUDE_FROM_AUTO_FILELIST_ADDITION
  /usr/share/applications /usr/share/metainfo /usr/share/man /usr/share/man/man1
  /usr/share/icons ${hicolor} ${hicolor}/scalable ${hicolor}/scalable/apps
  /usr/lib/systemd /usr/lib/systemd/system /usr/lib/udev /usr/lib/udev/rules.d)
foreach(size IN LISTS icon_sizes)
  list(APPEND CPACK_RPM_EXCLUDE_FROM_AUTO_FILELIST_ADDITION ${hicolor}/${size}x${size} ${hicolor}/${size}x${size}/apps)
endforeach()

# The documentation as such, the copyright file as the licence, and the
# logger's options file as configuration, which an upgrade leaves as the
# administrator changed it.
set(CPACK_RPM_USER_FILELIST
  "%doc /usr/${doc_dir}/README.md" "%doc /usr/${doc_dir}/changelog.gz"
  "%license /usr/${doc_dir}/copyright" "%config(noreplace) ${THERMO_LOGGER_CONF}")

# packaging/changelog in RPM's form, newest first as there:
#   * Wed Dec 23 2026 Name <mail> - 1.0.0-1
#   - First release: ...
#     continued
file(STRINGS changelog lines)
set(entries "")
set(items "")
foreach(line IN LISTS lines)
  if(line MATCHES "^${PROJECT_NAME} \\(([^)]+)\\) ")
    set(entry_version ${CMAKE_MATCH_1})
  elseif(line MATCHES "^  \\* (.*)$")
    string(APPEND items "- ${CMAKE_MATCH_1}\n")
  elseif(line MATCHES "^    (.*)$")
    string(APPEND items "  ${CMAKE_MATCH_1}\n")
  elseif(line MATCHES "^ -- (.*)  ([A-Z][a-z][a-z]), ([0-9]+) ([A-Z][a-z][a-z]) ([0-9]+) ")
    string(APPEND entries "* ${CMAKE_MATCH_2} ${CMAKE_MATCH_4} ${CMAKE_MATCH_3} ${CMAKE_MATCH_5} "
      "${CMAKE_MATCH_1} - ${entry_version}-${CPACK_RPM_PACKAGE_RELEASE}\n${items}\n")
    set(items "")
  endif()
endforeach()
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/rpm-changelog "${entries}")
set(CPACK_RPM_CHANGELOG_FILE ${CMAKE_CURRENT_BINARY_DIR}/rpm-changelog)
