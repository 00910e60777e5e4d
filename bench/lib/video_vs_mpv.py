"""The measuring shared by the *-vs-mpv.sh benchmarks: a process's CPU time and peak RSS, a program that
prints its own figures, the mpv command line looping a file (counted over its IPC socket), and the table."""
import json
import os
import signal
import socket
import subprocess
import tempfile
import time

TICK = os.sysconf("SC_CLK_TCK")


def cpu_and_hwm(pid):
    """CPU seconds (user + system) and peak RSS in KiB of a running process."""
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    cpu = (int(fields[11]) + int(fields[12])) / TICK
    hwm = 0
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmHWM:"):
                hwm = int(line.split()[1])
    return cpu, hwm


def run_key_values(argv, timeout, prefix=None, env=None):
    """Runs a program that prints its figures as key=value words: every word of its output, or with
    `prefix` the words of its last line starting with it. Values stay text. Returns them and the output.
    The output goes through files, so a process the program leaves behind cannot hold the run open."""
    with tempfile.TemporaryFile("w+") as out, tempfile.TemporaryFile("w+") as err:
        done = subprocess.run(argv, stdout=out, stderr=err, text=True, timeout=timeout, env=env)
        out.seek(0)
        err.seek(0)
        stdout, stderr = out.read(), err.read()
    text = stdout
    if prefix is not None:
        lines = [line[len(prefix):] for line in text.splitlines() if line.startswith(prefix)]
        if not lines:
            raise SystemExit(f"{os.path.basename(argv[-1] if argv[0] == 'dbus-run-session' else argv[0])} printed no '{prefix}' line "
                             f"(exit status {done.returncode}):\n" + stderr[-2000:])
        text = lines[-1]
    return dict(item.split("=", 1) for item in text.split() if "=" in item), stdout


def stop_processes_with_home(home):
    """Ends the processes whose HOME is `home` (a run's own folder: what a program under test started and
    left running, such as an agent), each by its id."""
    # This process and the ones that started it are not among them.
    spared, pid = set(), os.getpid()
    while pid > 1 and pid not in spared:
        spared.add(pid)
        try:
            with open(f"/proc/{pid}/stat") as f:
                pid = int(f.read().rsplit(")", 1)[1].split()[1])
        except OSError:
            break
    marker = f"HOME={home}".encode()
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit() or int(entry) in spared:
            continue
        try:
            with open(f"/proc/{entry}/environ", "rb") as f:
                if marker in f.read().split(b"\0"):
                    found.append(int(entry))
        except OSError:
            continue
    for pid in found:
        try:
            os.kill(pid, signal.SIGTERM)
        except OSError:
            pass
    deadline = time.monotonic() + 5
    while found and time.monotonic() < deadline:
        found = [pid for pid in found if os.path.exists(f"/proc/{pid}") and not _is_zombie(pid)]
        time.sleep(0.05)
    for pid in found:
        try:
            os.kill(pid, signal.SIGKILL)
        except OSError:
            pass


def _is_zombie(pid):
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().rsplit(")", 1)[1].split()[0] == "Z"
    except OSError:
        return True


def connect(sock, start, limit):
    client = None
    while client is None and time.monotonic() - start < limit:
        try:
            client = socket.socket(socket.AF_UNIX)
            client.connect(sock)
        except OSError:
            client = None
            time.sleep(0.01)
    return client


def mpv_from_first_frame(path, seconds, work, options):
    """mpv looping `path` with `options`: CPU seconds over `seconds` from its first shown frame, its peak
    RSS and the frames shown in that time."""
    sock = f"{work}/mpv.sock"
    proc = subprocess.Popen(["mpv", "--no-config", "--loop-file=inf"] + options
                            + ["--no-audio", "--stop-screensaver=no", "--really-quiet", f"--input-ipc-server={sock}", path],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    start = time.monotonic()
    client = connect(sock, start, 20)
    client.sendall(b'{"command":["observe_property",1,"time-pos"]}\n')
    client.settimeout(0.2)
    buf, frames, t0, cpu0 = b"", 0, None, 0.0
    while proc.poll() is None:
        try:
            chunk = client.recv(65536)
        except socket.timeout:
            chunk = b""
        buf += chunk
        *lines, buf = buf.split(b"\n")
        for line in lines:
            try:
                msg = json.loads(line)
            except ValueError:
                continue
            if msg.get("event") == "property-change" and msg.get("name") == "time-pos" and msg.get("data") is not None:
                if t0 is None:
                    t0 = time.monotonic()
                    cpu0, _ = cpu_and_hwm(proc.pid)
                else:
                    frames += 1
        if t0 is not None and time.monotonic() - t0 >= seconds:
            cpu1, hwm = cpu_and_hwm(proc.pid)
            proc.terminate()
            proc.wait()
            return {"cpu_s": cpu1 - cpu0, "rss_mb": hwm / 1024, "frames": float(frames)}
        if time.monotonic() - start > seconds + 60:
            break
    proc.kill()
    raise SystemExit("mpv showed no frame")


def ipc_run(name, argv, sock, seconds):
    """A player that takes mpv's IPC commands on `sock` (mpv itself is stopped after `seconds`): CPU per
    1000 frames, frames, peak RSS, the largest gap around a loop's seam and the time to the first frame."""
    start = time.monotonic()
    proc = subprocess.Popen(argv, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    client = connect(sock, start, 10)
    client.sendall(b'{"command":["observe_property",2,"time-pos"]}\n')
    client.settimeout(0.2)
    frames, stamps, buf, first, last_pos, seam_gaps = 0, [], b"", None, None, []
    last_stamp, cpu, hwm = None, 0.0, 0
    while proc.poll() is None and time.monotonic() - start < seconds + 5:
        try:
            chunk = client.recv(65536)
        except socket.timeout:
            chunk = b""
        except OSError:
            break
        now = time.monotonic()
        try:
            # An exited process still unreaped has no memory figures left: keep the last ones.
            now_cpu, now_hwm = cpu_and_hwm(proc.pid)
            cpu, hwm = max(cpu, now_cpu), max(hwm, now_hwm)
        except OSError:
            pass
        if not chunk:
            if name == "mpv" and now - start > seconds:
                proc.terminate()
            continue
        buf += chunk
        *lines, buf = buf.split(b"\n")
        for line in lines:
            try:
                msg = json.loads(line)
            except ValueError:
                continue
            if msg.get("event") != "property-change" or msg.get("data") is None:
                continue
            if msg.get("name") == "time-pos":
                # mpv reports the playback position once per shown frame.
                frames += 1
                if first is None:
                    first = now - start
                if last_stamp is not None:
                    stamps.append(now - last_stamp)
                last_stamp = now
                pos = msg["data"]
                if last_pos is not None and pos + 0.5 < last_pos and stamps:
                    seam_gaps.append(len(stamps))
                last_pos = pos
        if name == "mpv" and now - start > seconds:
            proc.terminate()
    proc.wait()
    seam = 0.0
    for index in seam_gaps:
        window = stamps[max(0, index - 3): index + 3]
        if window:
            seam = max(seam, max(window))
    return {"cpu_per_1000": cpu / max(frames, 1) * 1000, "frames": frames, "rss_mb": hwm / 1024,
            "seam_gap_ms": seam * 1000, "first_frame_ms": (first or 0) * 1000}


def print_table(title, ours, results, rows):
    """The title line, then one line per (key, label): our figure, mpv's and their ratio."""
    print(title)
    print(f"{'':24}{ours:>12}{'mpv':>12}{'ratio':>10}")
    for key, label in rows:
        a, b = results[ours][key], results["mpv"][key]
        ratio = a / b if b else float("nan")
        print(f"{label:24}{a:12.2f}{b:12.2f}{ratio:10.3f}")
