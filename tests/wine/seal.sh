# Sealing a Wine prefix against the machine's serial and parallel ports, for
# scripts that start Wine on the tests (sourced, not run).
#
# Wine opens \\.\COMn and \\.\LPTn through the link dosdevices/comn or lptn of
# its prefix, which its mount manager makes at every session start: COMn
# becomes the n-th /dev/ttyS*, ttyUSB*, ttyACM* it finds (here /dev/ttyS0 is
# the machine's console) and LPTn the n-th /dev/lp*, except for the names set
# under HKLM\Software\Wine\Ports. A sealed prefix has
#   - every name, COM1..COM256 and LPT1..LPT256, set to "" (no device) there;
#   - in place of each link an empty read-only directory, which the mount
#     manager cannot replace by a link. That covers the names it takes no
#     setting for: Wine 8 reads the settings of COM1..COM255 only and hands
#     the first device it finds to COM256 when all of those are set.
# On top of that, the mount manager itself is switched off (its service's
# Start is 4, disabled): a name set to "" still gets a dead Windows device
# that opens and refuses every line change, whereas with no mount manager
# every COM name leads to its read-only directory, and an open fails with
# Access denied (the probe says "in use by another program [Access denied
# (5)]").
# A sealed prefix stays sealed whatever Wine finds at a session start.

thermo_port_names() {
    local n
    for ((n = 1; n <= 256; n++)); do
        printf 'com%d lpt%d ' "$n" "$n"
    done
}

# Prints why PREFIX is not sealed, and fails; says nothing when it is. Starts
# no Wine and opens no device: it reads the prefix's links and its registry
# file.
thermo_seal_broken() {
    local prefix=$1 dos=$1/dosdevices name
    local -a open=() missing=()
    [[ -d $dos ]] || { echo "$prefix has no dosdevices"; return 0; }
    # Every port-like name that is not a directory, and anything at all that
    # reaches a character device (a serial port is one), in any case.
    while IFS= read -r -d '' name; do
        open+=("${name##*/}")
    done < <(find "$dos" -mindepth 1 -maxdepth 1 \
                 \( \( -iname 'com*' -o -iname 'lpt*' \) \( -type l -o ! -type d \) \) -print0 \
             -o -xtype c -print0)
    if ((${#open[@]})); then
        name=${open[0]}
        echo "${#open[@]} name(s) in $prefix/dosdevices may reach a device:" \
             "${name^^}$(readlink "$dos/$name" | sed 's/^/ -> /')${open[1]:+ ...}"
        return 0
    fi
    for name in $(thermo_port_names); do
        [[ -d $dos/$name ]] || missing+=("${name^^}")
    done
    if ((${#missing[@]})); then
        echo "${#missing[@]} port name(s) of $prefix have no seal in dosdevices: ${missing[0]}${missing[1]:+ ...}"
        return 0
    fi
    if ! thermo_mountmgr_off "$prefix"; then
        echo "the mount manager of $prefix is not switched off"
        return 0
    fi
    name=$(thermo_ports_registry_missing "$prefix")
    if [[ -n $name ]]; then
        set -- $name
        echo "the Ports settings of $prefix do not hide $# name(s): $1${2:+ ...}"
        return 0
    fi
    return 1
}

# The names that HKLM\Software\Wine\Ports in PREFIX/system.reg does not set
# to "", space-separated (empty when it hides them all).
thermo_ports_registry_missing() {
    local reg=$1/system.reg
    [[ -f $reg ]] || { echo "all (no system.reg)"; return; }
    awk -v names="$(thermo_port_names)" '
        /^\[/ { in_ports = (tolower($1) == "[software\\\\wine\\\\ports]"); next }
        in_ports && /^"/ {
            split($0, kv, "=")
            name = tolower(kv[1]); gsub(/"/, "", name)
            if (kv[2] == "\"\"") hidden[name] = 1
            else delete hidden[name]
        }
        END {
            n = split(names, all, " ")
            for (i = 1; i <= n; i++)
                if (!(all[i] in hidden)) { missing = missing sep toupper(all[i]); sep = " " }
            print missing
        }' "$reg" || echo "all (system.reg unreadable)"
}

# Whether PREFIX/system.reg has the mount manager's service disabled.
thermo_mountmgr_off() {
    local reg=$1/system.reg
    [[ -f $reg ]] && awk '
        /^\[/ { in_mm = (tolower($1) == "[system\\\\currentcontrolset\\\\services\\\\mountmgr]"); next }
        in_mm && tolower($0) ~ /^"start"=dword:0*4$/ { found = 1 }
        END { exit !found }' "$reg"
}

# Seals PREFIX: the directories first, so that the Wine session which writes
# the settings finds no name it could map. WINE and WINESERVER name the
# programs.
thermo_seal_prefix() {
    local prefix=$1 dos=$1/dosdevices reg=$1/thermo-ports.reg name
    find "$dos" -mindepth 1 -maxdepth 1 \( -iname 'com*' -o -iname 'lpt*' -o -xtype c \) \
        ! \( -type d ! -type l \) -exec rm -f {} +
    (cd "$dos" && mkdir -p -m 555 $(thermo_port_names))
    if [[ -n $(thermo_ports_registry_missing "$prefix") ]] || ! thermo_mountmgr_off "$prefix"; then
        {
            printf 'REGEDIT4\r\n\r\n'
            printf '[HKEY_LOCAL_MACHINE\\System\\CurrentControlSet\\Services\\MountMgr]\r\n'
            printf '"Start"=dword:00000004\r\n\r\n'
            printf '[HKEY_LOCAL_MACHINE\\Software\\Wine\\Ports]\r\n'
            for name in $(thermo_port_names); do
                printf '"%s"=""\r\n' "${name^^}"
            done
        } >"$reg"
        "$WINE" regedit /S "Z:${reg//\//\\}"
        "$WINESERVER" -w
        rm -f "$reg"
    fi
}
