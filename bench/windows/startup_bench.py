#!/usr/bin/python3
"""Start-up of the Windows program under Wine against its floor: wish86.exe of the same Tcl/Tk
build showing an empty window of the classic window's size. Each is started RUNS times, timed
from the start of `wine` to the moment its window is mapped on the X display, then closed.
Prints the medians and their ratio. Then desktop mode follows Wine's notepad, and the time
from each press to its PNG is printed beside the 1.0 s the program waits before a shot.

With --modern (a clickory.exe whose ui_config.json chooses "qt") and --qt-floor (the floor
program of bench/startup built with the same Qt), the modern window is timed the same way
against a Qt window with one label; starts that end without a window are counted apart.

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


def close(process, image_name):
    subprocess.run(["wine", "taskkill", "/im", image_name], capture_output=True)
    try:
        process.wait(timeout=20)
    except subprocess.TimeoutExpired:
        subprocess.run(["wine", "taskkill", "/f", "/im", image_name], capture_output=True)
        try:
            process.wait(timeout=20)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


def time_to_window(command, title, image_name):
    started = time.monotonic()
    process = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    while not mapped(title):
        if process.poll() is not None or time.monotonic() - started > 120:
            raise RuntimeError("%s showed no window '%s'" % (command[1], title))
        time.sleep(0.01)  # polling is the measurement's resolution
    elapsed = time.monotonic() - started
    close(process, image_name)
    return elapsed


def modern_against_qt_floor(program, floor):
    title = "Clickory - Every Step on Record"
    floor_command = ["wine", floor, "--text"]
    floor_title = "Clickory bench text Qt"
    floor_image = os.path.basename(floor)
    modern, bare, lost = [], [], 0

    def one_modern():
        nonlocal lost
        try:
            modern.append(time_to_window(["wine", program], title, "clickory.exe"))
        except RuntimeError:
            lost += 1

    # One unmeasured start of each, for the page cache.
    time_to_window(floor_command, floor_title, floor_image)
    one_modern()
    modern.clear()
    for _ in range(RUNS):
        one_modern()
        bare.append(time_to_window(floor_command, floor_title, floor_image))
    if not modern:
        print("modern window: no start of %d showed its window" % RUNS)
        return 1
    m, f = statistics.median(modern), statistics.median(bare)
    print("modern window to the mapped window, median of %d: clickory.exe %.0f ms, a Qt window with "
          "one label %.0f ms, ratio %.2fx (goal: within 2.2x)%s"
          % (len(modern), m * 1000, f * 1000, m / f,
             "; %d start(s) ended without a window" % lost if lost else ""))
    return 0


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", help="clickory.exe")
    parser.add_argument("--wish", help="wish86.exe of the same Tcl/Tk build")
    parser.add_argument("--modern", help="clickory.exe of a folder whose ui_config.json chooses qt")
    parser.add_argument("--qt-floor", help="startup_qt_floor.exe built with the same Qt")
    args = parser.parse_args()
    if args.modern and args.qt_floor:
        return modern_against_qt_floor(args.modern, args.qt_floor)
    if not args.program or not args.wish:
        parser.error("--program and --wish, or --modern and --qt-floor")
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
    press_to_shot(args.program)
    return 0


def press_to_shot(program):
    """Desktop mode following notepad: from each press to its PNG under its final name, against
    the 1.0 s the program waits before the shot."""
    sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "windows"))
    import program_check as pc
    work = tempfile.mkdtemp(prefix="clickory-press-")
    notepad_process, notepad = pc.start_notepad()
    app = pc.ClassicWindow(program, work, "bench")
    app.click_colour(pc.START_BUTTON, 300)
    chooser = pc.wait_for_window("Select Target Window", 30)
    if not notepad or not chooser or not pc.pick_notepad(app, chooser, "keyboard"):
        print("press to shot: desktop mode did not start")
        return
    pc.xdotool("type", "x")
    app.wait_for_line("[HOOK] Key press: *", 15)
    drive = os.path.join(os.environ["WINEPREFIX"], "drive_c", "users")
    captures = [os.path.join(drive, u, "Documents", "Clickory", "captures") for u in os.listdir(drive)]
    captures = [c for c in captures if os.path.isdir(c)][0]
    nx, ny = pc.origin_and_size(notepad[1])[:2]
    delays = []
    for i in range(RUNS):
        before = set(os.listdir(captures))
        pressed = time.monotonic()
        pc.click(nx + 200 + 40 * i, ny + 200)
        while not pc.new_shots(captures, before) and time.monotonic() - pressed < 15:
            time.sleep(0.005)  # polling is the measurement's resolution
        delays.append(time.monotonic() - pressed)
        time.sleep(1.0)  # presses apart, as a user's are
    app.close()
    subprocess.run(["wine", "taskkill", "/f", "/im", "notepad.exe"], capture_output=True)
    notepad_process.wait(timeout=60)
    d = statistics.median(delays)
    print("press to its PNG, median of %d: %.0f ms = the 1000 ms wait + %.0f ms for the shot"
          % (RUNS, d * 1000, d * 1000 - 1000))


if __name__ == "__main__":
    sys.exit(main())
