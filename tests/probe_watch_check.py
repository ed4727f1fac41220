#!/usr/bin/env python3
"""The logger's files as other programs read them: the CSV through Python's
csv module with no cleaning, the SVG through an XML parser. Also Ctrl+C on
the demo probe, as a user would press it.

    probe_watch_check.py DEMO_PROBE SCENARIO WORKDIR
"""
import csv
import os
import re
import signal
import subprocess
import sys
import xml.etree.ElementTree as ET
from datetime import datetime

SVG = "{http://www.w3.org/2000/svg}"
HEADER = ["time", "port", "address", "celsius", "status"]
failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAIL:", what)


def read_csv(path):
    with open(path, newline="") as f:
        return list(csv.reader(f))


def check_rows(rows, what):
    check(rows and rows[0] == HEADER, f"{what}: header {rows[:1]}")
    check(HEADER not in rows[1:], f"{what}: one header")
    for row in rows[1:]:
        check(len(row) == 5, f"{what}: five fields in {row}")
        if len(row) != 5:
            continue
        time, port, address, celsius, status = row
        datetime.strptime(time, "%Y-%m-%dT%H:%M:%S.%fZ")
        check(re.fullmatch(r"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z", time), f"{what}: time {time}")
        check(address in "01234567" and len(address) == 1, f"{what}: address {address}")
        check((status == "ok") == (celsius != ""), f"{what}: a reading exactly when ok, {row}")
        check(celsius == "" or re.fullmatch(r"-?\d+\.\d{3}", celsius), f"{what}: three decimals, {celsius}")
        if celsius:
            float(celsius)


def path_points(d):
    """The points of a path's d, and how many runs (M) they come in."""
    return len(re.findall(r"[ML]\s*-?[\d.]+,-?[\d.]+", d)), d.count("M")


def check_chart(svg, rows, what):
    root = ET.parse(svg).getroot()
    check(root.tag == SVG + "svg", f"{what}: an SVG document")
    paths = root.findall(f".//{SVG}path")
    by_address = {}
    for row in rows[1:]:
        by_address.setdefault(row[2], []).append(row[4] == "ok")
    drawn = [a for a, oks in sorted(by_address.items()) if any(oks)]
    check(len(paths) == len(drawn), f"{what}: one path per address with readings ({len(paths)})")
    for address, path in zip(drawn, paths):
        oks = by_address[address]
        runs = sum(1 for i, ok in enumerate(oks) if ok and (i == 0 or not oks[i - 1]))
        points, moves = path_points(path.get("d"))
        title = path.find(f"{SVG}title").text
        check(title.startswith(f"ADDR{address} "), f"{what}: path titled {title}")
        check(points == sum(oks), f"{what}: ADDR{address} has {points} points for {sum(oks)} readings")
        check(moves == runs, f"{what}: ADDR{address} breaks into {moves} runs, the readings into {runs}")
    legend = " ".join(t.text or "" for t in root.iter(SVG + "text"))
    for address in by_address:
        check(f"ADDR{address} (0x4" in legend, f"{what}: ADDR{address} in the legend")


def scenario(program, work):
    csv_path, svg_path = os.path.join(work, "scenario.csv"), os.path.join(work, "scenario.svg")
    for p in (csv_path, svg_path):
        if os.path.exists(p):
            os.remove(p)
    done = subprocess.run([program, csv_path, svg_path], capture_output=True, text=True, timeout=60)
    check(done.returncode == 0, f"scenario: exit status {done.returncode}: {done.stderr}")
    rows = read_csv(csv_path)
    check_rows(rows, "scenario")
    check(len(rows) == 1 + 28, f"scenario: {len(rows)} lines")
    check(all(r[1] == '/dev/serial/by-id/usb-Lab "A",rig' for r in rows[1:]), "scenario: the port name as it is")
    check(any("stopped answering" in r[4] for r in rows[1:]), "scenario: the adapter pulled out for a moment")
    gaps = [r[4] for r in rows[1:] if r[2] == "1"]
    check(gaps[3] != "ok" and gaps[-1] == "ok", f"scenario: ADDR1 goes and comes back: {gaps}")
    # Without newline="" too, as most scripts open files.
    with open(csv_path) as f:
        check(len(list(csv.DictReader(f))) == 28, "scenario: DictReader on a plain open")
    check_chart(svg_path, rows, "scenario chart")


def demo_stopped_by_ctrl_c(demo, work):
    """Ctrl+C, a termination request or a closed terminal ends the session
    after the current row; the summary and the chart still come, and the
    chart's temporary (there while the session runs) is gone."""
    for sig in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
        what = f"{signal.Signals(sig).name}"
        stopped = os.path.join(work, "stopped")
        os.makedirs(stopped, exist_ok=True)
        for f in os.listdir(stopped):
            os.remove(os.path.join(stopped, f))
        svg_path = os.path.join(stopped, "stopped.svg")
        probe = subprocess.Popen([demo, "--watch", "-a", "0", "-a", "1", "--svg", svg_path, "COM1"],
                                 stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        lines = [probe.stdout.readline() for _ in range(1 + 4)]
        check([f for f in os.listdir(stopped) if f.endswith(".partial")], f"{what}: the chart's temporary is there")
        probe.send_signal(sig)
        rest, err = probe.communicate(timeout=20)
        out = "".join(lines) + rest
        check(probe.returncode == 0, f"{what}: exit status {probe.returncode}: {err}")
        check(out.endswith("\n"), f"{what}: the last row is whole")
        rows = list(csv.reader(out.splitlines()))
        check_rows(rows, what)
        for address in ("0", "1"):
            n = sum(1 for r in rows[1:] if r[2] == address)
            check(f"ADDR{address} (0x{0x48 + int(address):X}): {n} readings, 0 gaps, min " in err,
                  f"{what}: the summary counts ADDR{address}'s {n} rows: {err}")
        check(sorted(os.listdir(stopped)) == ["stopped.svg"], f"{what}: the chart and nothing else: {os.listdir(stopped)}")
        if os.path.exists(svg_path):
            check_chart(svg_path, rows, f"{what}: chart")


def demo_reader_gone(demo, work):
    """Piped into a reader that stops reading (| head): the session ends
    cleanly at the next row, with the summary and the chart."""
    svg_path = os.path.join(work, "gone.svg")
    if os.path.exists(svg_path):
        os.remove(svg_path)
    probe = subprocess.Popen([demo, "--watch", "-a", "0", "--svg", svg_path, "COM1"],
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    probe.stdout.readline()
    probe.stdout.readline()
    probe.stdout.close()
    err = probe.stderr.read()
    probe.wait(timeout=20)
    check(probe.returncode == 2, f"reader gone: exit status {probe.returncode}")
    check("cannot write the standard output" in err and "ADDR0 (0x48): " in err, f"reader gone: {err}")
    check(os.path.exists(svg_path), "reader gone: the chart is written")
    ET.parse(svg_path)


def demo_files(demo, work):
    csv_path, svg_path = os.path.join(work, "demo.csv"), os.path.join(work, "demo.svg")
    for p in (csv_path, svg_path):
        if os.path.exists(p):
            os.remove(p)
    for _ in range(2):
        done = subprocess.run([demo, "--watch", "--count", "2", "--output", csv_path, "--svg", svg_path, "COM1"],
                              capture_output=True, text=True, timeout=60)
        check(done.returncode == 0 and done.stdout == "", f"demo: {done.returncode} {done.stdout} {done.stderr}")
    rows = read_csv(csv_path)
    check_rows(rows, "demo")
    check(len(rows) == 1 + 2 * 2 * 8, f"demo: two sessions of two periods of eight rows: {len(rows)}")
    check_chart(svg_path, [HEADER] + rows[-16:], "demo chart: the second session")
    check(not [f for f in os.listdir(work) if f.endswith(".partial")], "demo: no temporary file left")


def main():
    demo, program, work = sys.argv[1:4]
    os.makedirs(work, exist_ok=True)
    scenario(program, work)
    demo_stopped_by_ctrl_c(demo, work)
    demo_reader_gone(demo, work)
    demo_files(demo, work)
    if failures:
        sys.exit(f"{len(failures)} checks failed")
    print("all checks passed")


if __name__ == "__main__":
    main()
