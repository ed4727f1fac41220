#!/usr/bin/env python3
"""The logger's readings where dashboards read them, checked by the real
tools: the Prometheus textfile by `promtool check metrics`, MQTT by a real
mosquitto broker on 127.0.0.1 (a free port) read back with mosquitto_sub.
All on the demo probe.

    publish_check.py DEMO_PROBE WORKDIR
"""
import json
import os
import shutil
import signal
import socket
import subprocess
import sys
import time
from datetime import datetime

from publish_tools import PASSWORD, Broker, check, failures, messages, probe, started, tool, wait_for

def prometheus(demo, work):
    path = os.path.join(work, "probe.prom")
    p = probe(demo, ["--count", "4", "-a", "0", "-a", "2", "--prometheus", path])
    versions = []
    while p.poll() is None:
        if os.path.exists(path):
            with open(path) as f:
                text = f.read()
            if not versions or versions[-1] != text:
                versions.append(text)
        time.sleep(0.05)
    out, err = p.communicate()
    check(p.returncode == 0, f"prometheus: exit {p.returncode}: {err}")
    with open(path) as f:
        versions.append(f.read())
    check(len(set(versions)) >= 4, f"prometheus: rewritten every period ({len(set(versions))} versions)")
    for text in set(versions):
        check(text.endswith("\n") and "ds162x_readings_total" in text, "prometheus: never half-written")
        run = subprocess.run([tool("promtool"), "check", "metrics"], input=text, text=True, capture_output=True)
        check(run.returncode == 0 and not run.stdout + run.stderr, f"promtool: {run.stdout}{run.stderr}")
    last = versions[-1]
    check('ds162x_readings_total{port="COM1",address="0"} 4\n' in last, "prometheus: four readings at ADDR0")
    check('ds162x_gaps_total{port="COM1",address="2"} 4\n' in last, "prometheus: four gaps at ADDR2")
    check('ds162x_reading_ok{port="COM1",address="2"} 0\n' in last, "prometheus: ADDR2 not ok")
    check(sorted(os.listdir(work)) == ["probe.prom"], f"prometheus: nothing else left: {os.listdir(work)}")

    # The refusals, before anything goes on the bus.
    os.symlink("probe.prom", os.path.join(work, "link.prom"))
    os.mkdir(os.path.join(work, "dir.prom"))
    for target, more, why in [("link.prom", [], "not a regular file"), ("dir.prom", [], "Is a directory"),
                              (os.path.join("no-such-dir", "x.prom"), [], "No such file or directory"),
                              ("rows.csv", ["--output", os.path.join(work, "rows.csv")], "name the same file")]:
        p = probe(demo, ["--count", "1", "-a", "0", "--prometheus", os.path.join(work, target), *more])
        out, err = p.communicate()
        check(p.returncode == 2 and why in err and "ok" not in out, f"refused {target}: {p.returncode} {err}")
    check(not os.path.exists(os.path.join(work, "rows.csv")), "refused: the rows' new file is gone again")


def mqtt_session(demo, work):
    broker = Broker(work)
    subscriber = broker.subscribe()
    p = probe(demo, ["--count", "3", "-a", "0", "-a", "2", "--mqtt", f"127.0.0.1:{broker.port}",
                     "--mqtt-topic", "lab/bench"])
    out, err = p.communicate()
    check(p.returncode == 0, f"mqtt: exit {p.returncode}: {err}")
    check("MQTT: 6 readings published" in err, f"mqtt: summary: {err}")
    got = messages(subscriber)
    topics = [t for _, t, _ in got]
    for index, name in ((0, "ADDR0 (0x48)"), (2, "ADDR2 (0x4A)")):
        configs = [json.loads(m) for _, t, m in got if t == f"homeassistant/sensor/lab_bench_COM1/addr{index}/config"]
        check(len(configs) == 1, f"mqtt: one discovery config for ADDR{index}: {topics}")
        for c in configs:
            check(c["device_class"] == "temperature" and c["unit_of_measurement"] == "\u00b0C", f"config {c}")
            check(c["state_topic"] == f"lab/bench/COM1/{index}", f"config state topic {c}")
            check(c["availability_topic"] == "lab/bench/COM1/availability", f"config availability {c}")
            check(c["unique_id"] == f"lab_bench_COM1_{index}" and c["name"] == name, f"config ids {c}")
            check(c["device"]["identifiers"] == ["lab_bench_COM1"], f"config device {c}")
        states = [json.loads(m) for _, t, m in got if t == f"lab/bench/COM1/{index}"]
        rows = [line.split(",") for line in out.splitlines()[1:] if line.split(",")[2] == str(index)]
        check([s["time"] for s in states] == [r[0] for r in rows], f"mqtt: ADDR{index} states in order: {states}")
        for s, r in zip(states, rows):
            if r[4] == "ok":
                check(s["status"] == "ok" and f"{s['celsius']:.3f}" == r[3] and "reason" not in s, f"state {s}")
            else:
                check(s["status"] == "gap" and s["celsius"] is None and s["reason"] == r[4], f"state {s}")
    availability = [m for _, t, m in got if t == "lab/bench/COM1/availability"]
    check(availability == ["online", "offline"], f"mqtt: availability {availability}")
    retained = broker.retained()
    check(retained.get("lab/bench/COM1/availability") == "offline", f"retained availability {retained}")
    check(json.loads(retained.get("lab/bench/COM1/2", "{}")).get("status") == "gap", f"retained state {retained}")
    check("homeassistant/sensor/lab_bench_COM1/addr0/config" in retained, "retained discovery")

    # Killed: the broker gives the last will.
    p = probe(demo, ["-a", "0", "--mqtt", f"127.0.0.1:{broker.port}", "--mqtt-topic", "lab/bench"])
    check(wait_for(lambda: broker.retained().get("lab/bench/COM1/availability") == "online", 10), "online")
    p.send_signal(signal.SIGKILL)
    p.wait()
    check(wait_for(lambda: broker.retained().get("lab/bench/COM1/availability") == "offline", 10), "last will")
    broker.stop()


def home_assistant(demo, work):
    """The demo's COM1 has chips at ADDR0 and ADDR1: a default run gives
    Home Assistant those two sensors only; a later run with -a 0 leaves
    nothing of ADDR1..7 retained on that port, and nothing else is touched."""
    broker = Broker(work)
    broker_at = ["--mqtt", f"127.0.0.1:{broker.port}", "--mqtt-topic", "lab/bench"]
    config = "homeassistant/sensor/lab_bench_COM1/addr{}/config"
    foreign = {"lab/bench/COM2/1": '{"time":"x"}', "homeassistant/sensor/other/addr1/config": "{}"}

    def publish(topics):
        for topic, payload in topics.items():
            subprocess.run([tool("mosquitto_pub"), "-h", "127.0.0.1", "-p", str(broker.port), "-r", "-q", "1",
                            "-t", topic, "-m", payload], check=True)

    publish(foreign)
    p = probe(demo, ["--count", "2", "--interval", "2", *broker_at])
    out, err = p.communicate()
    check(p.returncode == 0 and "MQTT: 16 readings published\n" in err, f"ha: default run: {err}")
    retained = broker.retained()
    configs = sorted(t for t in retained if t.startswith("homeassistant/sensor/lab_bench_COM1/"))
    check(configs == [config.format(0), config.format(1)], f"ha: sensors only where a chip answered: {configs}")
    for index in (0, 1):
        c = json.loads(retained.get(config.format(index), "{}"))
        check(c.get("expire_after") == 16, f"ha: expire_after three periods and ten seconds: {c}")
    check(all(f"lab/bench/COM1/{i}" in retained for i in range(8)), f"ha: every state: {sorted(retained)}")
    foreign["lab/bench/COM1/5"] = "21.5"  # not of this program's making
    publish(foreign)

    p = probe(demo, ["--count", "1", "-a", "0", *broker_at])
    out, err = p.communicate()
    check(p.returncode == 0, f"ha: -a 0: {err}")
    retained = broker.retained()
    left = sorted(t for t in retained if "COM1" in t and t not in ("lab/bench/COM1/0", "lab/bench/COM1/availability",
                                                                    config.format(0), "lab/bench/COM1/5"))
    check(not left, f"ha: nothing of ADDR1..7 left: {left}")
    check(config.format(0) in retained and "lab/bench/COM1/0" in retained, f"ha: ADDR0 stays: {sorted(retained)}")
    for topic, payload in foreign.items():
        check(retained.get(topic) == payload, f"ha: {topic} untouched: {retained.get(topic)}")
    broker.stop()


def refusals(demo, work):
    """What MQTT cannot carry, and files that would make the logger wait, are
    refused before the bus and before any output file is made."""
    fifo, rows = os.path.join(work, "fifo"), os.path.join(work, "rows.csv")
    os.mkfifo(fifo)
    with open(os.path.join(work, "secret"), "wb") as f:
        f.write(b"pass\0word\n")
    broker = ["--mqtt", "127.0.0.1:1", "--output", rows]
    for more, why in [(["--mqtt-user", "me", "--mqtt-password-file", fifo], "not a regular file"),
                      (["--mqtt-cafile", fifo], "not a regular file"),
                      (["--mqtt-user", "me", "--mqtt-password-file", os.path.join(work, "secret")], "NUL"),
                      (["--mqtt-user", "me\udcff"], "--mqtt-user"),  # the byte 0xff
                      (["--mqtt-topic", "$SYS/ds162x"], "broker's own"),
                      (["--mqtt-topic", "lab\tbench"], "control characters"),
                      (["--mqtt-topic", "lab/#"], "wildcards")]:
        if os.path.exists(rows):
            os.unlink(rows)
        started = time.time()
        p = probe(demo, ["--count", "1", "-a", "0", *broker, *more])
        try:
            out, err = p.communicate(timeout=10)
        except subprocess.TimeoutExpired:
            p.kill()
            out, err = p.communicate()
        check(p.returncode == 2 and why in err and not out, f"refused {more}: {p.returncode} {err}")
        check(time.time() - started < 5, f"refused {more} at once")
        check(not os.path.exists(rows), f"refused {more}: no --output made")


def broker_restart(demo, work):
    broker = Broker(work)
    rows = os.path.join(work, "restart.csv")
    p = probe(demo, ["--count", "14", "-a", "0", "--output", rows, "--mqtt", f"127.0.0.1:{broker.port}"])
    time.sleep(4)
    broker.stop()
    time.sleep(2)
    broker.start()
    subscriber = broker.subscribe("-R")  # from now on, nothing retained from before
    out, err = p.communicate()
    check(p.returncode == 0, f"restart: exit {p.returncode}: {err}")
    with open(rows) as f:
        times = [line.split(",")[0] for line in f.read().splitlines()[1:]]
    stamps = [datetime.strptime(t, "%Y-%m-%dT%H:%M:%S.%fZ").timestamp() for t in times]
    check(len(times) == 14 and all(abs(b - a - 1) < 0.5 for a, b in zip(stamps, stamps[1:])),
          f"restart: every period in its slot: {times}")
    check("late" not in err, f"restart: no period late: {err}")
    check(err.count("lost the MQTT broker") == 1 and err.count("is there again") == 1, f"restart: said once: {err}")
    states = [json.loads(m)["time"] for _, t, m in messages(subscriber) if t.endswith("/COM1/0")]
    check(states and set(states) <= set(times[-len(states):]) and states == sorted(states),
          f"restart: publishing resumed with fresh readings only: {states} of {times}")
    broker.stop()


def password(demo, work):
    broker = Broker(work, "logger", PASSWORD)
    secret = os.path.join(work, "secret")
    with open(secret, "w") as f:
        f.write(PASSWORD + "\n")
    rows, prom = os.path.join(work, "pw.csv"), os.path.join(work, "pw.prom")
    common = ["-a", "0", "--output", rows, "--prometheus", prom, "--mqtt", f"127.0.0.1:{broker.port}",
              "--mqtt-user", "logger"]
    subscriber = broker.subscribe()
    p = probe(demo, ["--count", "3", *common, "--mqtt-password-file", secret])
    time.sleep(1.5)
    with open(f"/proc/{p.pid}/cmdline", "rb") as f:
        check(PASSWORD.encode() not in f.read(), "password: not in the process list")
    out, err = p.communicate()
    check(p.returncode == 0 and "MQTT: 3 readings published" in err, f"password: accepted: {err}")
    check(len([1 for _, t, _ in messages(subscriber) if t.endswith("/COM1/0")]) == 3, "password: states arrive")

    env = dict(os.environ, DS162X_MQTT_PASSWORD="wrong-" + PASSWORD)
    p = probe(demo, ["--count", "4", *common], env=env)
    out, err = p.communicate()
    check(p.returncode == 0, f"refused: the rows go on: exit {p.returncode}")
    check(err.count("refused the connection (not authorised)") == 1, f"refused: said once: {err}")
    check("MQTT: 0 readings published, 4 not" in err, f"refused: none published: {err}")
    for name in os.listdir(work):
        if name not in ("secret", "passwords"):
            with open(os.path.join(work, name), "rb") as f:
                check(PASSWORD.encode() not in f.read(), f"password: not in {name}")
    check(PASSWORD not in out + err, "password: not in the output")
    broker.stop()


def openssl(*args):
    subprocess.run([tool("openssl"), *args], check=True, capture_output=True)


def tls(demo, work):
    """A CA of the test's own, a broker certificate it signed for 127.0.0.1, and
    another CA that signed nothing."""
    at = lambda name: os.path.join(work, name)
    for ca in ("ca", "other"):
        openssl("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", at(ca + ".key"), "-out", at(ca + ".crt"),
                "-days", "2", "-subj", "/CN=" + ca)
    openssl("req", "-newkey", "rsa:2048", "-nodes", "-keyout", at("broker.key"), "-out", at("broker.csr"),
            "-subj", "/CN=127.0.0.1")
    with open(at("ext"), "w") as f:
        f.write("subjectAltName=IP:127.0.0.1\n")
    openssl("x509", "-req", "-in", at("broker.csr"), "-CA", at("ca.crt"), "-CAkey", at("ca.key"),
            "-CAcreateserial", "-out", at("broker.crt"), "-days", "2", "-extfile", at("ext"))
    os.chmod(at("broker.key"), 0o644)  # the broker reads it after giving up root
    broker = Broker(work, tls=[f"cafile {at('ca.crt')}", f"certfile {at('broker.crt')}",
                               f"keyfile {at('broker.key')}"])
    for ca, published, said in (("ca.crt", "MQTT: 2 readings published\n", ""),
                                ("other.crt", "MQTT: 0 readings published, 2 not", "certificate verify failed")):
        p = probe(demo, ["--count", "2", "-a", "0", "--mqtt", f"127.0.0.1:{broker.port}", "--mqtt-cafile", at(ca)])
        out, err = p.communicate()
        check(p.returncode == 0 and published in err, f"tls with {ca}: {err}")
        check(err.count("failed: ") == (1 if said else 0) and said in err, f"tls with {ca} says why: {err}")
    broker.stop()

    # A TLS listener that never answers the handshake holds no stop up.
    with socket.socket() as silent:
        silent.bind(("127.0.0.1", 0))
        silent.listen()
        p = probe(demo, ["-a", "0", "--mqtt", f"127.0.0.1:{silent.getsockname()[1]}", "--mqtt-cafile", at("ca.crt")])
        connection, _ = silent.accept()
        time.sleep(1)
        stopped = time.time()
        p.send_signal(signal.SIGINT)
        try:
            out, err = p.communicate(timeout=10)
        except subprocess.TimeoutExpired:
            p.kill()
            out, err = p.communicate()
        took = time.time() - stopped
        check(took < 2 and p.returncode in (0, 1), f"tls silent: a stop takes {took:.1f} s, exit {p.returncode}: {err}")
        connection.close()


def main():
    demo, work = sys.argv[1], sys.argv[2]
    try:
        for part in (prometheus, mqtt_session, home_assistant, refusals, broker_restart, password, tls):
            directory = os.path.join(work, part.__name__)
            shutil.rmtree(directory, ignore_errors=True)
            os.makedirs(directory)
            part(demo, directory)
    finally:
        for process in started:
            if process.poll() is None:
                process.kill()
                process.wait()
    print(f"{len(failures)} failed" if failures else "all passed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
