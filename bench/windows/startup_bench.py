#!/usr/bin/python3
"""Start-up of the Windows program under Wine against its floor: wish86.exe of the same Tcl/Tk
build showing an empty window of the classic window's size. Each is started RUNS times, timed
from the start of `wine` to the moment its window is mapped on the X display, then closed.
Prints the medians and their ratio.

Run by scripts/windows-startup-bench.sh inside a Wine session (DISPLAY and WINEPREFIX set).
"""
import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time

RUNS = 7


def mapped(title):
    out = subprocess.run(["xwininfo", "-root", "-tree"], capture_output=True, text=True).stdout
    return '"%s"' % title in out


def time_to_window(command, title, image_name):
    started = time.monotonic()
    process = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    while not mapped(title):
        if process.poll() is not None or time.monotonic() - started > 120:
            raise RuntimeError("%s showed no window '%s'" % (command[1], title))
        time.sleep(0.01)  # polling is the measurement's resolution
    elapsed = time.monotonic() - started
    subprocess.run(["wine", "taskkill", "/im", image_name], capture_output=True)
    try:
        process.wait(timeout=60)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()
    return elapsed


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True, help="clickory.exe")
    parser.add_argument("--wish", required=True, help="wish86.exe of the same Tcl/Tk build")
    args = parser.parse_args()
    script = os.path.join(tempfile.mkdtemp(prefix="clickory-startup-"), "empty.tcl")
    with open(script, "w") as f:
        f.write('wm title . "Empty Tk window"\nwm geometry . 950x750\n')
    script_windows = "Z:" + script.replace("/", "\\")
    # One unmeasured start of each: Wine loads its own DLLs into the page cache the first time.
    time_to_window(["wine", args.program], "Clickory - Every Step on Record", "clickory.exe")
    time_to_window(["wine", args.wish, script_windows], "Empty Tk window", "wish86.exe")
    program, wish = [], []
    for _ in range(RUNS):  # interleaved, so that a busy moment of the machine hits both
        program.append(time_to_window(["wine", args.program], "Clickory - Every Step on Record", "clickory.exe"))
        wish.append(time_to_window(["wine", args.wish, script_windows], "Empty Tk window", "wish86.exe"))
    p, w = statistics.median(program), statistics.median(wish)
    print("start-up to the mapped window, median of %d: clickory.exe %.0f ms, wish86.exe %.0f ms, ratio %.2fx"
          % (RUNS, p * 1000, w * 1000, p / w))
    return 0


if __name__ == "__main__":
    sys.exit(main())
