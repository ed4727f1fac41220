"""What publish_check.py runs its checks with: the demo probe, a real
mosquitto broker on 127.0.0.1 (a free port), mosquitto_sub reading back what
reached it, and the record of what failed."""
import os
import random
import select
import socket
import subprocess
import time

failures = []
started = []  # every process started, stopped at the end whatever happens
PASSWORD = "pa55-w0rd-not-to-be-seen"
MARKER = "publish-check/subscribed"  # sent until a subscriber shows it is in


def tool(name):
    """The tool as the build found it (THERMO_<NAME>), else by name on PATH."""
    return os.environ.get("THERMO_" + name.upper(), name)


def spawn(args, **kw):
    process = subprocess.Popen(args, **kw)
    started.append(process)
    return process


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAIL:", what)


def free_port():
    """A port below the range the kernel gives connecting sockets: no client
    takes it while a broker on it is stopped and started again."""
    with open("/proc/sys/net/ipv4/ip_local_port_range") as f:
        low = int(f.read().split()[0])
    for _ in range(100):
        with socket.socket() as s:
            try:
                s.bind(("127.0.0.1", random.randrange(10000, low) if low > 11000 else 0))
                return s.getsockname()[1]
            except OSError:
                pass
    raise RuntimeError("no free port for the broker")


class Broker:
    def __init__(self, work, user=None, password=None, tls=()):
        self.port = free_port()
        self.auth = ["-u", user, "-P", password] if user else []
        self.config = os.path.join(work, "mosquitto.conf")
        lines = [f"listener {self.port} 127.0.0.1", "persistence false", "log_dest none", *tls]
        if user:
            passwords = os.path.join(work, "passwords")
            subprocess.run([tool("mosquitto_passwd"), "-b", "-c", passwords, user, password], check=True)
            lines += ["allow_anonymous false", f"password_file {passwords}"]
        else:
            lines += ["allow_anonymous true"]
        with open(self.config, "w") as f:
            f.write("\n".join(lines) + "\n")
        self.process = None
        self.start()

    def start(self):
        self.process = spawn([tool("mosquitto"), "-c", self.config])
        for _ in range(500):
            try:
                socket.create_connection(("127.0.0.1", self.port), 0.1).close()
                return
            except OSError:
                time.sleep(0.01)
        raise RuntimeError("mosquitto does not listen")

    def stop(self):
        if self.process:
            self.process.terminate()
            self.process.wait()
            self.process = None

    def subscribe(self, *more):
        """mosquitto_sub on everything, a message a line: retained topic payload;
        returned once its subscription stands (a marker sent to it came through)."""
        subscriber = spawn([tool("mosquitto_sub"), "-h", "127.0.0.1", "-p", str(self.port), *self.auth, "-q", "1",
                            "-t", "#", "-F", "%r %t %p", *more], stdout=subprocess.PIPE)
        subscriber.got = b""
        end = time.time() + 10
        while MARKER.encode() not in subscriber.got and time.time() < end:
            subprocess.run([tool("mosquitto_pub"), "-h", "127.0.0.1", "-p", str(self.port), *self.auth, "-t", MARKER,
                            "-m", "x"], stderr=subprocess.DEVNULL)
            if not take(subscriber, 0.2):
                time.sleep(0.2)
        check(MARKER.encode() in subscriber.got, "mosquitto_sub subscribes")
        return subscriber

    def retained(self):
        out = subprocess.run(
            [tool("mosquitto_sub"), "-h", "127.0.0.1", "-p", str(self.port), "-t", "#", "-F", "%t %p",
             "--retained-only", "-W", "1"], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True).stdout
        return dict(line.split(" ", 1) for line in out.splitlines())


def take(subscriber, seconds):
    """What the subscriber prints within seconds, added to what it got; false at its end."""
    if select.select([subscriber.stdout], [], [], seconds)[0]:
        chunk = os.read(subscriber.stdout.fileno(), 65536)
        subscriber.got += chunk
        return bool(chunk)
    return True


def messages(subscriber):
    """What the subscriber got, once the logger's last message ("offline" as it
    stops) has come (or after 10 s): (retained, topic, payload) each."""
    end = time.time() + 10
    while b"/availability offline\n" not in subscriber.got and time.time() < end and take(subscriber, 0.1):
        pass
    subscriber.terminate()
    subscriber.got += subscriber.communicate()[0]
    lines = subscriber.got.decode().splitlines()
    return [tuple(line.split(" ", 2)) for line in lines if MARKER not in line.split(" ", 2)[1:2]]


def wait_for(predicate, seconds):
    end = time.time() + seconds
    while time.time() < end:
        if predicate():
            return True
        time.sleep(0.05)
    return False


def probe(demo, args, **kw):
    return spawn([demo, "--watch", *args, "COM1"], stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, **kw)
