#!/usr/bin/env bash
# Builds the thermometer on the simulated adapter and starts it: COM1 carries
# a DS1621 at ADDR0 and a DS1624 at ADDR1, a simulated USB-serial adapter
# (ttyUSB0) a DS1621 at ADDR0, one whose CTS lags (ttyUSB1) a DS1624, and on
# Linux an FTDI FT232R in bit-bang mode (ttyUSB2) a DS1621; COM2..COM4 have
# no adapter. Installs missing Debian packages first.
set -euo pipefail
cd "$(dirname "$0")"

scripts/install-deps.sh demo
cmake -S . -B build/demo -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTHERMO_BUILD_TESTS=OFF
cmake --build build/demo -j"$(nproc)" --target ds162x-thermometer-demo
exec build/demo/ui/ds162x-thermometer-demo "$@"
