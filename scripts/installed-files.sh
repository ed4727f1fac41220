# SPDX-License-Identifier: MIT
# Sourced by scripts/check-install.sh and scripts/check-packages.sh: the files
# that an install of the Linux build puts under its prefix (what
# packaging/CMakeLists.txt and the programs' install rules install), relative
# to the prefix, and those it puts in the configuration folder (/etc in the
# packages, PREFIX/etc otherwise), relative to that folder.
thermo_installed_files=(
    bin/ds162x-thermometer bin/ds162x-thermometer-demo bin/ds162x-probe bin/ds162x-probe-demo
    share/applications/ds162x-thermometer.desktop share/applications/ds162x-thermometer-demo.desktop
    share/metainfo/ds162x-thermometer.metainfo.xml
    share/icons/hicolor/scalable/apps/ds162x-thermometer.svg
    share/icons/hicolor/{16x16,22x22,24x24,32x32,48x48,64x64,128x128,256x256}/apps/ds162x-thermometer.png
    share/man/man1/ds162x-thermometer.1.gz share/man/man1/ds162x-thermometer-demo.1.gz
    share/man/man1/ds162x-probe.1.gz share/man/man1/ds162x-probe-demo.1.gz
    share/doc/ds162x-thermometer/README.md share/doc/ds162x-thermometer/copyright
    share/doc/ds162x-thermometer/changelog.gz
    share/doc/ds162x-thermometer/docs/adapter.md share/doc/ds162x-thermometer/docs/adapter.svg
    lib/systemd/system/ds162x-logger@.service
    lib/udev/rules.d/70-ds162x-ftdi.rules
)
thermo_installed_config=(ds162x/logger.conf)
