#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Makes the packages of this version with CPack, from Release builds of their
# own (build/package/linux, build/package/windows):
#   build/package/ds162x-thermometer_<version>_<arch>.deb
#   build/package/ds162x-thermometer-<version>-1.<arch>.rpm
#   build/package/ds162x-thermometer-<version>-windows-x86_64.zip
# scripts/check-packages.sh checks them. Installs nothing: the Debian packages
# it needs come with `scripts/install-deps.sh test`.
#   scripts/package.sh [-DVAR=VALUE...]   settings for both builds, such as
#                                          -DTHERMO_WERROR=ON
# THERMO_JOBS=N limits the builds to N jobs (default: one per processor).
# The Linux build is made for /usr (its configuration in /etc), where the
# packages put it: the service unit names the programs and files by path.
set -euo pipefail
cd "$(dirname "$0")/.."

out=$PWD/build/package
jobs=${THERMO_JOBS:-$(nproc)}

# The .deb's programs with all of Debian's hardening flags (the debug
# information that these ask for is stripped when packing).
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cmake -S . -B "$out/linux" -DCMAKE_BUILD_TYPE=Release -DTHERMO_BUILD_TESTS=OFF -DCMAKE_INSTALL_PREFIX=/usr \
    -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)" \
    -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" "$@"
cmake --build "$out/linux" -j"$jobs"
cpack --config "$out/linux/CPackConfig.cmake" -B "$out"

cmake -S . -B "$out/windows" -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64-x86_64.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DTHERMO_BUILD_TESTS=OFF "$@"
cmake --build "$out/windows" -j"$jobs"
cpack --config "$out/windows/CPackConfig.cmake" -B "$out"
