#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Checks the packages that scripts/package.sh made, by their contents only:
# the .deb and the RPM are unpacked into a temporary folder, never
# installed, and no program of any package is started.
#   .deb  the files it must hold, the icon sizes, Depends from dpkg-shlibdeps,
#         no .comment sections, lintian, desktop-file-validate,
#         appstreamcli validate, the options file a conffile, the service
#         unit verified by systemd-analyze, the udev rule by udev's parser,
#         libftdi1 in Depends (the programs link it)
#   .rpm  the same files and nothing else of its own, Requires from rpmbuild
#         (libftdi1's soname too),
#         the licence marked as such, the options file as configuration,
#         no .comment sections, rpmlint
#   .zip  the files it must hold, no debug sections, only system DLLs
#         imported, GUI programs, the version resource's version; text
#         files with Windows line ends and a byte order mark, whole
#         commands only; a README written for Windows that names every file
set -euo pipefail
cd "$(dirname "$0")/.."

out=build/package
version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$out/linux/CPackConfig.cmake")
[[ -n $version ]] || { echo "check-packages: no version in $out/linux/CPackConfig.cmake" >&2; exit 1; }
arch=$(dpkg --print-architecture)
deb=$out/ds162x-thermometer_${version}_${arch}.deb
rpm=$out/ds162x-thermometer-${version}-1.$(uname -m).rpm
zip=$out/ds162x-thermometer-${version}-windows-x86_64.zip

failures=0
fail() { echo "check-packages: $*" >&2; failures=$((failures + 1)); }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# ---- the Debian package --------------------------------------------------------
[[ -f $deb ]] || { echo "check-packages: no $deb" >&2; exit 1; }
dpkg-deb -x "$deb" "$tmp/deb"
root=$tmp/deb/usr
source scripts/installed-files.sh
for f in "${thermo_installed_files[@]}"; do
    [[ -e $root/$f ]] || fail "$deb has no /usr/$f"
done
for f in "${thermo_installed_config[@]}"; do
    [[ -e $tmp/deb/etc/$f ]] || fail "$deb has no /etc/$f"
    dpkg-deb -I "$deb" conffiles | grep -qx "/etc/$f" || fail "$deb: /etc/$f is not a conffile"
done
for size in 16 22 24 32 48 64 128 256; do
    png=$root/share/icons/hicolor/${size}x${size}/apps/ds162x-thermometer.png
    file -b "$png" 2>/dev/null | grep -q "^PNG image data, $size x $size," ||
        fail "$deb: /usr/share/icons/hicolor/${size}x${size} has no $size x $size PNG"
done
grep -q '^License: MIT$' "$root/share/doc/ds162x-thermometer/copyright" || fail "copyright names no MIT licence"
grep -q "<release version=\"$version\"" "$root/share/metainfo/ds162x-thermometer.metainfo.xml" ||
    fail "the metainfo's release is not $version"
zcat "$root/share/man/man1/ds162x-probe.1.gz" | grep -q "ds162x-thermometer $version" ||
    fail "the probe's man page is not of version $version"
# The man pages lead to the adapter guide where the package puts it.
for page in ds162x-thermometer ds162x-probe; do
    zcat "$root/share/man/man1/$page.1.gz" | grep -q '/usr/share/doc/ds162x-thermometer/docs/adapter\.md' ||
        fail "$page(1) does not give the adapter guide's path"
done
# Each demo's man page is its program's, which names it.
for page in ds162x-thermometer ds162x-probe; do
    [[ $(readlink "$root/share/man/man1/$page-demo.1.gz") == "$page.1.gz" ]] ||
        fail "$page-demo.1.gz is not a link to $page.1.gz"
    zcat "$root/share/man/man1/$page.1.gz" | sed -n '/^\.SH NAME/,/^\.SH/p' | grep -q "$page-demo" ||
        fail "$page(1) does not name $page-demo"
done
# The service as systemd takes it, with the package's own program and
# options file (the binary's and the file's paths inside the unit).
bash tests/logger_unit.sh --root "$tmp/deb" || fail "$deb: systemd-analyze verify refuses the service unit"
grep -qx "ExecStart=/usr/bin/ds162x-probe .*" "$root/lib/systemd/system/ds162x-logger@.service" ||
    fail "$deb: the service unit does not start /usr/bin/ds162x-probe"
grep -qx "EnvironmentFile=-/etc/ds162x/logger.conf" "$root/lib/systemd/system/ds162x-logger@.service" ||
    fail "$deb: the service unit does not read /etc/ds162x/logger.conf"

# The udev rule for the FTDI chips, as udev's parser takes it where it can be
# run here (77: the text checked, the parser not run).
rule_status=0
bash tests/udev_rule.sh --root "$tmp/deb" || rule_status=$?
((rule_status == 0 || rule_status == 77)) || fail "$deb: the udev rule is refused"

[[ $(dpkg-deb -f "$deb" Version) == "$version" ]] || fail "$deb: Version is not $version"
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libc6 libstdc++6 libqt6widgets6; do
    [[ $depends == *"$lib ("* ]] || fail "$deb: Depends has no versioned $lib: $depends"
done
# libftdi1, for the bit-bang back end: the packages are built with it (the
# build installs libftdi1-dev), found by dpkg-shlibdeps as libftdi1-2 (and by
# rpmbuild as its soname, below).
thermo_links_libftdi=1
readelf -d "$root/bin/ds162x-probe" | grep -q 'NEEDED.*\[libftdi1\.so\.2\]' ||
    fail "$root/bin/ds162x-probe does not link libftdi1: a package without the bit-bang back end"
[[ $depends == *"libftdi1-2 ("* ]] || fail "$deb: Depends has no versioned libftdi1-2: $depends"
# Qt's Wayland plugin, for a Wayland desktop without XWayland.
[[ $(dpkg-deb -f "$deb" Recommends) == qt6-wayland ]] || fail "$deb does not recommend qt6-wayland"

# no_comment_sections PACKAGE ROOT: stripped as Debian strips, without the
# compiler's .comment (lintian only says so as an info).
no_comment_sections() {
    local program
    for program in "$2"/bin/*; do
        if readelf -S -W "$program" | grep -q ' \.comment '; then
            fail "$1: ${program##*/} has a .comment section"
        fi
    done
}
no_comment_sections "$deb" "$root"

lintian --fail-on error,warning "$deb" || fail "lintian: $deb"
for entry in ds162x-thermometer ds162x-thermometer-demo; do
    desktop-file-validate "$root/share/applications/$entry.desktop" || fail "desktop-file-validate: $entry.desktop"
done
grep -qx 'Name=DS1621/1624 Thermometer (demo)' "$root/share/applications/ds162x-thermometer-demo.desktop" ||
    fail "the demo's menu entry is not \"DS1621/1624 Thermometer (demo)\""
# AppStream, pedantic hints included, allows two, which the metainfo's
# comment explains; any other finding fails. The ID is not a reverse domain
# name (a warning, counted as an info here) and has a hyphen (an info).
appstream_allowed='cid-desktopapp-is-not-rdns|cid-contains-hyphen'
if ! appstreamcli validate --no-net --pedantic --explain --override=cid-desktopapp-is-not-rdns=info \
        "$root/share/metainfo/ds162x-thermometer.metainfo.xml" >"$tmp/appstream" ||
    grep -E '^[EWIP]: ' "$tmp/appstream" | grep -qvE ": ($appstream_allowed) "; then
    cat "$tmp/appstream" >&2
    fail "appstreamcli validate"
fi

# ---- the RPM package -------------------------------------------------------------
[[ -f $rpm ]] || { echo "check-packages: no $rpm" >&2; exit 1; }
rpm -qpl "$rpm" >"$tmp/rpm-files"
for f in "${thermo_installed_files[@]}"; do
    grep -qx "/usr/$f" "$tmp/rpm-files" || fail "$rpm has no /usr/$f"
done
for f in "${thermo_installed_config[@]}"; do
    rpm -qpc "$rpm" | grep -qx "/etc/$f" || fail "$rpm: /etc/$f is not configuration"
done
# Nothing else of its own: no directory of the system's (/usr/share/icons,
# the man sections); beside the files only the directories of its
# documentation and the build-id links to its programs.
expected=$(printf '/usr/%s\n' "${thermo_installed_files[@]}"
    printf '%s\n' "${thermo_installed_files[@]}" | sed -n 's#^\(share/doc/ds162x-thermometer.*\)/[^/]*$#/usr/\1#p'
    printf '/etc/%s\n' "${thermo_installed_config[@]}"
    printf '/etc/%s\n' "${thermo_installed_config[@]%/*}")
unexpected=$(grep -vxF "$expected" "$tmp/rpm-files" |
    grep -vE '^/usr/lib/\.build-id(/[0-9a-f]{2}(/[0-9a-f]{38})?)?$' || true)
[[ -z $unexpected ]] || fail "$rpm also holds:"$'\n'"$unexpected"
[[ $(rpm -qp --qf '%{VERSION}' "$rpm") == "$version" ]] || fail "$rpm: Version is not $version"
requires=$(rpm -qp --requires "$rpm")
for lib in 'libc.so.6()(64bit)' 'libstdc++.so.6()(64bit)' 'libQt6Widgets.so.6()(64bit)'; do
    grep -qxF "$lib" <<<"$requires" || fail "$rpm: Requires has no $lib"
done
if ((thermo_links_libftdi)); then
    grep -qxF 'libftdi1.so.2()(64bit)' <<<"$requires" || fail "$rpm: Requires has no libftdi1.so.2()(64bit)"
fi
rpm -qpL "$rpm" | grep -qx /usr/share/doc/ds162x-thermometer/copyright || fail "$rpm: the copyright file is not its licence"
mkdir "$tmp/rpm"
rpm2cpio "$rpm" | (cd "$tmp/rpm" && cpio -id --quiet) || fail "$rpm does not unpack"
no_comment_sections "$rpm" "$tmp/rpm/usr"
# What rpmlint may not say is in packaging/rpmlint.toml, with the reasons.
if ! rpmlint -c packaging/rpmlint.toml "$rpm" >"$tmp/rpmlint" || grep -qE ': [EW]: ' "$tmp/rpmlint"; then
    cat "$tmp/rpmlint" >&2
    fail "rpmlint: $rpm"
fi

# ---- the Windows zip -----------------------------------------------------------
[[ -f $zip ]] || { echo "check-packages: no $zip" >&2; exit 1; }
top=ds162x-thermometer-${version}-windows-x86_64
want=$(printf '%s\n' "$top/ADAPTER.txt" "$top/BENCHMARKS.txt" "$top/LICENSE.txt" "$top/README.txt" "$top/adapter.svg" \
    "$top/ds162x-probe-demo.exe" "$top/ds162x-probe.exe" "$top/ds162x-thermometer-demo.exe" \
    "$top/ds162x-thermometer.exe")
have=$(unzip -Z1 "$zip" | grep -v '/$' | LC_ALL=C sort)
[[ $have == "$want" ]] || fail "$zip holds"$'\n'"$have"$'\n'"instead of"$'\n'"$want"
unzip -q "$zip" -d "$tmp/zip"
objdump=x86_64-w64-mingw32-objdump
exes=("$tmp/zip/$top"/*.exe)
for exe in "${exes[@]}"; do
    name=${exe##*/}
    if "$objdump" -h "$exe" | grep -q ' \.debug'; then
        fail "$name has debug sections"
    fi
    strings -e l "$exe" | grep -qx "$version" || fail "$name: no version $version in its version resource"
done
cmake -DOBJDUMP="$objdump" -P tests/win32.cmake "${exes[@]}" || fail "the zip's programs import DLLs that Windows lacks"
for exe in ds162x-thermometer.exe ds162x-thermometer-demo.exe; do
    cmake -DOBJDUMP="$objdump" -DPROGRAM="$tmp/zip/$top/$exe" -P tests/wine/check-gui-program.cmake ||
        fail "$exe is not a GUI program"
done
for txt in README.txt ADAPTER.txt BENCHMARKS.txt LICENSE.txt; do
    file=$tmp/zip/$top/$txt
    [[ $(head -c 3 "$file" | od -An -tx1 | tr -d ' ') == efbbbf ]] || fail "$txt does not begin with a byte order mark"
    # Every line ends in CR LF, the last one too.
    if grep -nv $'\r$' "$file" | head -3 | grep .; then
        fail "$txt has lines without a Windows line end"
    fi
    [[ $(tail -c 2 "$file" | od -An -tx1 | tr -d ' ') == 0d0a ]] || fail "$txt does not end with a line end"
    # Plain text: no Markdown link, picture or code mark left in it.
    if grep -nE '\]\(|`' "$file"; then
        fail "$txt still has Markdown links or code marks"
    fi
    # Every file it names is beside it: no Markdown file, which the zip
    # does not carry.
    if grep -nE '[A-Za-z0-9_/-]+\.md\b' "$file"; then
        fail "$txt names a Markdown file that the zip does not carry"
    fi
    # Whole commands only: no shell line continuation (a line that ends in
    # a backslash, or one joined into another with " ;"), no command run
    # from the current folder as a shell runs it ("./run-demo.sh").
    if grep -nE $'\\\\\r$|[^ ] ;  +-|(^|[ "(])\\./[A-Za-z]' "$file"; then
        fail "$txt has a command cut in lines or a ./ command"
    fi
done
# The README is Windows' own: no step of Linux's, and every file in the zip
# named in it.
readme=$tmp/zip/$top/README.txt
if grep -nwiE 'sudo|apt|Debian|Linux|Wayland|/dev/[a-z]+|ttyUSB[0-9]*|[a-z-]+\.sh' "$readme" |
        grep -v 'Its notes for Linux do not apply here'; then
    fail "README.txt has steps for Linux"
fi
for f in $have; do
    grep -qF "${f#"$top/"}" "$readme" || fail "README.txt does not name ${f#"$top/"}"
done
grep -qF 'C:\Program Files\windows_exporter\textfile_inputs' "$readme" ||
    fail "README.txt does not name windows_exporter's textfile folder"

if ((failures)); then
    echo "check-packages: $failures failures" >&2
    exit 1
fi
echo "check-packages: $deb, $rpm and $zip are fine"
