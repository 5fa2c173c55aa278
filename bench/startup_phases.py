#!/usr/bin/env python3
"""Start-up in phases, against the front-end floor, in the same rounds on one virtual display.

bench/startup.sh times the whole road to the first render, in which the web process's own start
(a few hundred milliseconds, ±10 % from round to round) hides what the application adds. This
script splits each start at the moments the kernel records the launch of WebKit's network and web
processes (perf's sched_process_exec events, no tracing of the programs themselves):

  exec -> network process: the program's own work before the page is asked for (libraries,
                           gtk_init, the view; for the application also everything of its own
                           that runs before the window);
  exec -> web process;
  exec -> ready line:      as in bench/startup.sh.

  bench/startup_phases.py [path/to/zorva-hub] [rounds]
Environment: REFERENCE_APP (another build, measured in the same rounds), FRONT_END (default
ui/dist). Needs perf (linux-perf), Xvfb and root or perf_event_paranoid <= -1. Prints the medians
of each phase and the application's ratios of the medians against the floor.
"""
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def pkg_config(*packages):
    out = subprocess.run(["pkg-config", "--cflags", "--libs", *packages], check=True,
                         capture_output=True, text=True).stdout
    return out.split()


def start_display(work):
    read_end, write_end = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x1024x24",
                             "-nolisten", "tcp"], pass_fds=(write_end,), stderr=subprocess.DEVNULL)
    os.close(write_end)
    number = os.read(read_end, 16).decode().strip()
    os.close(read_end)
    return xvfb, ":" + number


def one_start(command, ready_line, display):
    """Runs one start to its ready line; gives (monotonic start, monotonic ready)."""
    home = tempfile.mkdtemp()
    env = dict(os.environ, DISPLAY=display, HOME=home, XDG_CONFIG_HOME=home + "/config",
               XDG_DATA_HOME=home + "/data", XDG_CACHE_HOME=home + "/cache", XDG_RUNTIME_DIR=home)
    started = time.monotonic()
    process = subprocess.Popen(command, env=env, stderr=subprocess.PIPE, text=True,
                               start_new_session=True)
    ready = None
    for line in process.stderr:
        if ready_line in line:
            ready = time.monotonic()
            break
    os.killpg(process.pid, signal.SIGKILL)
    process.wait()
    shutil.rmtree(home, ignore_errors=True)
    if ready is None:
        sys.exit(f"{command[0]} ended before its ready line")
    return started, ready


def exec_events(data_file):
    """(time, event text) for every recorded exec, on the monotonic clock."""
    out = subprocess.run(["perf", "script", "-i", data_file, "-F", "time,trace"], check=True,
                         capture_output=True, text=True).stdout
    events = []
    for line in out.splitlines():
        stamp, _, rest = line.strip().partition(":")
        try:
            events.append((float(stamp), rest))
        except ValueError:
            continue
    return events


def phases(events, started, ready, program):
    mine = [(t, text) for t, text in events if started <= t <= ready]
    begin = next(t for t, text in mine if os.path.basename(program) in text)
    network = next(t for t, text in mine if "WebKitNetworkProcess" in text)
    web = next(t for t, text in mine if "WebKitWebProcess" in text)
    return [(network - begin) * 1000, (web - begin) * 1000, (ready - begin) * 1000]


def main():
    os.chdir(ROOT)
    app = sys.argv[1] if len(sys.argv) > 1 else "build/release/src/zorva-hub"
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 15
    front_end = os.environ.get("FRONT_END", "ui/dist")
    work = tempfile.mkdtemp()
    floor = os.path.join(work, "startup_floor")
    subprocess.run(["c++", "-std=c++20", "-O2", "-o", floor, "bench/startup_floor.cpp",
                    *pkg_config("gtk+-3.0", "webkit2gtk-4.1")], check=True)
    programs = {
        "application": ([os.path.abspath(app)], "[ui/boot] render called"),
        "front-end floor": ([floor, "--app-settings", "--front-end", front_end],
                            "[floor] render called"),
    }
    if os.environ.get("REFERENCE_APP"):
        programs["reference"] = ([os.path.abspath(os.environ["REFERENCE_APP"])],
                                 "[ui/boot] render called")
    xvfb, display = start_display(work)
    data_file = os.path.join(work, "exec.data")
    perf = subprocess.Popen(["perf", "record", "-q", "-k", "CLOCK_MONOTONIC", "-e",
                             "sched:sched_process_exec", "-a", "-o", data_file],
                            stderr=subprocess.DEVNULL)
    try:
        time.sleep(1.5)
        starts = []
        for round_number in range(rounds + 1):
            for name, (command, ready_line) in programs.items():
                started, ready = one_start(command, ready_line, display)
                # The first round warms the caches and the display's session bus.
                if round_number > 0:
                    starts.append((name, started, ready))
                time.sleep(1)
    finally:
        perf.send_signal(signal.SIGINT)
        perf.wait()
        xvfb.kill()
    events = exec_events(data_file)
    shutil.rmtree(work, ignore_errors=True)

    figures = {name: [] for name in programs}
    for name, started, ready in starts:
        figures[name].append(phases(events, started, ready, programs[name][0][0]))
    medians = {name: [statistics.median(f[i] for f in rows) for i in range(3)]
               for name, rows in figures.items()}
    print(f"medians over {rounds} rounds, ms: exec -> network process, -> web process, -> ready")
    for name, row in medians.items():
        print(f"{name:16} {row[0]:7.1f} {row[1]:7.1f} {row[2]:7.1f}")
    floor_row = medians["front-end floor"]
    for name in [n for n in programs if n != "front-end floor"]:
        row = medians[name]
        print(f"{name} against the floor: {row[0] - floor_row[0]:+.1f} ms before the network "
              f"process; ready {row[2] / floor_row[2]:.3f} x (goal <= 1.02)")


if __name__ == "__main__":
    main()
