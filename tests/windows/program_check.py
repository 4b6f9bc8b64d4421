#!/usr/bin/python3
"""The Windows program under Wine, side by side with the Linux program.

The same command-line exports run on the same captures (in a folder named with accents and
CJK): the exit status must match, failures must be told on standard error, and what each
program writes is read back by python-docx, Pillow and ffprobe and must agree. Then the
installer's program is driven as a user drives it, in its modern window (the default: a
recording, the review screen, the editor, the GIF and the Word report, broken pictures) and
in its classic one; every window is photographed and closes with exit code 0.

Run by scripts/windows-tests.sh inside a Wine session (DISPLAY and WINEPREFIX set).
"""
import argparse
import json
import os
import re
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time

import docx
from PIL import Image

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import mp4_readers  # noqa: E402

FAILURES = []


def check(condition, what):
    print(("ok    " if condition else "FAIL  ") + what, flush=True)
    if not condition:
        FAILURES.append(what)


def windows_path(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def console_twin(program):
    """clickory.com beside clickory.exe: the same program for consoles, which find it first."""
    return os.path.splitext(program)[0] + ".com"


def pe_subsystem(path):
    """The subsystem a Windows program declares in its PE header: 2 GUI, 3 console."""
    with open(path, "rb") as f:
        data = f.read(4096)
    header = struct.unpack_from("<I", data, 0x3C)[0]
    return struct.unpack_from("<H", data, header + 24 + 68)[0]


def shortcut_working_folder(path):
    """The working folder a Shell Link (.lnk) file names, or None."""
    with open(path, "rb") as f:
        data = f.read()
    flags = struct.unpack_from("<I", data, 20)[0]
    at = 76
    if flags & 0x1:  # an ID list of the target
        at += 2 + struct.unpack_from("<H", data, at)[0]
    if flags & 0x2:  # where the target lies
        at += struct.unpack_from("<I", data, at)[0]
    unicode = flags & 0x80
    for bit in (0x4, 0x8, 0x10):  # name, relative path, working folder, in this order
        if not flags & bit:
            continue
        count = struct.unpack_from("<H", data, at)[0]
        size = count * (2 if unicode else 1)
        text = data[at + 2:at + 2 + size].decode("utf-16-le" if unicode else "mbcs" if os.name == "nt" else "latin-1")
        at += 2 + size
        if bit == 0x10:
            return text.rstrip("\x00")
    return None


def make_captures(folder):
    os.makedirs(folder)
    colours = [(200, 40, 40), (40, 160, 60), (30, 90, 200)]
    for i, colour in enumerate(colours):
        name = "screenshot_20261215_1010%02d_%06d.png" % (i, i)
        Image.new("RGB", (640 + 20 * i, 400), colour).save(os.path.join(folder, name))
    with open(os.path.join(folder, "screenshot_20261215_101003_000003.png"), "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n not a picture")


def run(program, args, windows):
    command = (["wine", program] if windows else [program]) + args
    env = dict(os.environ, CLICKORY_MODEL_PORT="9", CLICKORY_MODEL_TIMEOUT="1")
    done = subprocess.run(command, capture_output=True, text=True, errors="replace", env=env, timeout=300)
    if windows and done.returncode == -signal.SIGKILL:
        # Wine's server kills a process whose exit takes it more than a second; on a loaded
        # machine that has happened to a program that had already told its result. Once is
        # the machine; twice would be the program.
        print("FLAKY %s: killed by Wine's server after it printed %r; run again" % (
            " ".join(args), done.stderr.strip()[-200:]), flush=True)
        done = subprocess.run(command, capture_output=True, text=True, errors="replace", env=env, timeout=300)
    return done.returncode, done.stdout.replace("\r\n", "\n"), done.stderr.replace("\r\n", "\n")


def docx_shape(path):
    document = docx.Document(path)
    return {"paragraphs": len(document.paragraphs), "pictures": len(document.inline_shapes)}


def gif_shape(path):
    with Image.open(path) as image:
        return {"frames": image.n_frames, "size": image.size}


def mp4_shape(path):
    out = subprocess.run(["ffprobe", "-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                          "stream=nb_read_frames,codec_tag_string,width,height", "-of", "json", path],
                         capture_output=True, text=True).stdout
    stream = json.loads(out)["streams"][0]
    return {k: stream[k] for k in ("nb_read_frames", "codec_tag_string", "width", "height")}


READERS = {".docx": docx_shape, ".gif": gif_shape, ".mp4": mp4_shape}

# (name, arguments, product or None); {shots}, {empty}, {missing}, {out} are filled in.
CASES = [
    ("version", ["--version"], None),
    ("summary", ["export", "summary", "{shots}", "-o", "{out}/summary.docx"], "summary.docx"),
    ("report", ["export", "report", "{shots}", "-o", "{out}/report.docx"], "report.docx"),
    ("gif", ["export", "animation", "{shots}", "--format", "gif", "-o", "{out}/steps.gif"], "steps.gif"),
    ("mp4", ["export", "animation", "{shots}", "--format", "mp4", "-o", "{out}/steps.mp4"], "steps.mp4"),
    ("missing folder", ["export", "summary", "{missing}", "-o", "{out}/none.docx"], None),
    ("empty folder", ["export", "report", "{empty}", "-o", "{out}/none.docx"], None),
    ("model server away", ["export", "analysis", "{shots}", "-o", "{out}/analysis"], None),
    ("bad option", ["export", "animation", "{shots}", "--format", "avi"], None),
]


def fill(args, places, windows):
    out = []
    for a in args:
        for key, value in places.items():
            if key in a:
                a = a.replace(key, windows_path(value) if windows else value)
                if windows:
                    a = a.replace("/", "\\")
        out.append(a)
    return out


def compare_exports(program, linux_program, work):
    shots = os.path.join(work, "Aufnahmen ä 日本語")
    make_captures(shots)
    empty = os.path.join(work, "leer")
    os.makedirs(empty)
    for side in ("linux", "windows"):
        os.makedirs(os.path.join(work, side))
    for name, args, product in CASES:
        results = {}
        for side, prog in (("linux", linux_program), ("windows", console_twin(program))):
            places = {"{shots}": shots, "{empty}": empty, "{missing}": os.path.join(work, "gone"),
                      "{out}": os.path.join(work, side)}
            results[side] = run(prog, fill(args, places, side == "windows"), side == "windows")
        (ls, lout, lerr), (ws, wout, werr) = results["linux"], results["windows"]
        check(ls == ws, "%s: exit status %d on Windows as on Linux (%d)%s" % (
            name, ws, ls, "" if ls == ws else "\n      stderr: " + werr.strip()[-400:]))
        if ls != 0:
            check(werr.startswith("clickory: "), "%s: the failure is told on standard error (%r)" % (
                name, werr.strip()[:120]))
        if name == "version":
            check(wout == lout, "version: the same text (%r)" % wout.strip())
        if product:
            lpath, wpath = (os.path.join(work, side, product) for side in ("linux", "windows"))
            if not os.path.exists(wpath):
                check(False, "%s: the Windows program wrote %s" % (name, product))
                continue
            reader = READERS[os.path.splitext(product)[1]]
            lshape, wshape = reader(lpath), reader(wpath)
            check(lshape == wshape, "%s: read back alike, %s (Linux: %s)" % (name, wshape, lshape))
    leftovers = [f for f in os.listdir(os.path.join(work, "windows")) if ".tmp" in f or f.startswith(".")]
    check(not leftovers, "no partial files left behind (%s)" % leftovers)


def windows_mp4_plays(work):
    """The Windows program's MP4 of compare_exports, read on Linux as ffprobe and a browser
    see it: H.264 tagged BT.709 limited range, one frame of two seconds per readable shot,
    each showing its shot's colour in Chromium."""
    video = os.path.join(work, "windows", "steps.mp4")
    if not os.path.exists(video):
        check(False, "mp4 in a browser: the Windows program wrote steps.mp4")
        return
    stream, durations = mp4_readers.probe(video)
    want = {"codec_name": "h264", "profile": "High", "pix_fmt": "yuv420p", "color_range": "tv",
            "color_space": "bt709", "width": 640, "height": 400, "nb_read_frames": "3"}
    got = {key: stream.get(key) for key in want}
    check(got == want, "mp4 in a browser: ffprobe reads %s%s" % (got, "" if got == want else " (wanted %s)" % want))
    check(durations == [2.0] * 3, "mp4 in a browser: every frame lasts 2 s (%s)" % durations)
    played = mp4_readers.play_in_chromium(video, [[320, 200]], [3.0, 5.0])
    check("error" not in played and played.get("loadeddata"),
          "mp4 in a browser: Chromium plays it (%s)" % played.get("error", "loadeddata fired"))
    if "error" in played:
        return
    check([played["width"], played["height"]] == [640, 400],
          "mp4 in a browser: Chromium decodes %dx%d" % (played["width"], played["height"]))
    colours = [(200, 40, 40), (40, 160, 60), (30, 90, 200)]
    seen = [frame[0] for frame in played["frames"]]
    check(len(seen) == 3 and all(mp4_readers.colour_close(s, c, 10) for s, c in zip(seen, colours)),
          "mp4 in a browser: the frames show %s (Chromium: %s)" % (colours, seen))


def image_of_xwd(data):
    """The picture of an xwd dump of a 24-bit TrueColor window (what Xvfb gives)."""
    fields = struct.unpack(">25I", data[:100])
    header_size, width, height = fields[0], fields[4], fields[5]
    bits_per_pixel, bytes_per_line, ncolors = fields[11], fields[12], fields[19]
    byte_order = fields[7]
    if bits_per_pixel not in (24, 32):
        raise ValueError("xwd dump of %d bits per pixel" % bits_per_pixel)
    start = header_size + ncolors * 12
    raw = data[start:start + bytes_per_line * height]
    if bits_per_pixel == 24:
        mode = "BGR" if byte_order == 0 else "RGB"
    else:
        mode = "BGRX" if byte_order == 0 else "XRGB"
    return Image.frombuffer("RGB", (width, height), raw, "raw", mode, bytes_per_line, 1)


def x_windows():
    out = subprocess.run(["xwininfo", "-root", "-tree"], capture_output=True, text=True).stdout
    found = {}
    for line in out.splitlines():
        line = line.strip()
        if line.startswith("0x") and '"' in line:
            wid, rest = line.split(" ", 1)
            title = rest.split('"')[1]
            geometry = rest.split(")")[-1].split()[0] if ")" in rest else ""
            found[title] = (wid, geometry)
    return found


def wait_for_window(title, seconds, process=None):
    """(id, geometry) of the window with that title once it is shown, or None."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline and (process is None or process.poll() is None):
        window = x_windows().get(title)
        if window:
            return window
        time.sleep(0.25)  # nothing to wait on: the window appears on another process's display
    return None


def origin_and_size(geometry):
    size, x, y = geometry.replace("-", "+-").split("+")[:3]
    width, height = size.split("x")
    return int(x), int(y), int(width), int(height)


def window_picture(window_id):
    return image_of_xwd(subprocess.run(["xwd", "-silent", "-id", window_id], capture_output=True).stdout)


def shown_picture(window_id):
    """What the screen shows of a window, as a user sees it: Qt's windows under Wine draw into a
    child of another depth, which a dump of the window alone leaves black."""
    info = subprocess.run(["xwininfo", "-id", window_id], capture_output=True, text=True).stdout
    value = {k: int(re.search(r"%s:\s+(-?\d+)" % k, info).group(1))
             for k in ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height")}
    screen = image_of_xwd(subprocess.run(["xwd", "-silent", "-root"], capture_output=True).stdout)
    x, y = value["Absolute upper-left X"], value["Absolute upper-left Y"]
    return screen.crop((x, y, x + value["Width"], y + value["Height"]))


def xdotool(*args):
    subprocess.run(["xdotool"] + [str(a) for a in args], check=True)


def click(x, y):
    xdotool("mousemove", x, y, "click", 1)


def first_pixel(image, colour, top=0, columns=None, run=1):
    """Where `colour` first stands in `image` at or below the row `top` (and within the columns
    `columns`, a range), in a row of `run` pixels of it, or None."""
    width, height = image.size
    pixels = image.load()
    for y in range(top, height):
        for x in columns or range(width - run + 1):
            if pixels[x, y] == colour and all(pixels[x + k, y] == colour for k in range(1, min(run, width - x))):
                return x, y
    return None


def classic_window(program, screens, work):
    app = ClassicWindow(program, work, "classic")
    check(app.window is not None, "classic window: '%s' is shown" % MAIN_TITLE)
    if app.window:
        time.sleep(1.0)  # let Tk finish its first drawing before the photograph
        os.makedirs(screens, exist_ok=True)
        shot = os.path.join(screens, "classic-window.png")
        image = window_picture(app.window[0])
        image.save(shot)
        # Without a window manager Wine draws the title bar and border itself, inside the X window.
        width, height = image.size
        check(950 <= width <= 970 and 750 <= height <= 800,
              "classic window: 950 x 750 inside Wine's own frame (%d x %d), photographed into %s" % (width, height, shot))
        colours = len(set(image.resize((95, 75)).getdata()))
        check(colours > 3, "classic window: drawn, not blank (%d colours)" % colours)
    code = app.close()
    console = app.console()
    check(code == 0, "classic window: closed with exit code 0 (%s)" % code)
    check("Clickory - Smart Documentation Tool" in console, "classic window: the banner on the console")
    if FAILURES:
        print("      console:\n" + console[-1500:])


MAIN_TITLE = "Clickory - Every Step on Record"
START_BUTTON = (0xDC, 0x26, 0x26)   # the red of "Start Desktop Mode", below the red header
EXPORT_BUTTON = (0x10, 0xB9, 0x81)  # the green of "Export Report"
# Where the three mode buttons stand in the classic window, inside Wine's own frame.
MODE_RADIO = {"focused": (113, 172), "screen": (113, 198), "none": (113, 224)}
NOTEPAD = "Untitled - Notepad"


class ClassicWindow:
    """The classic window of a Windows program under Wine, its console in a file."""

    def __init__(self, program, work, name):
        self.log = open(os.path.join(work, name + ".log"), "w+", errors="replace")
        self.process = subprocess.Popen(["wine", program], stdout=self.log, stderr=subprocess.STDOUT)
        self.window = wait_for_window(MAIN_TITLE, 90, self.process)
        self.x, self.y = origin_and_size(self.window[1])[:2] if self.window else (0, 0)

    def console(self):
        self.log.seek(0)
        return self.log.read().replace("\r\n", "\n")

    def wait_for_line(self, text, seconds):
        return wait_until(lambda: text in self.console(), seconds)

    def click(self, x, y):
        click(self.x + x, self.y + y)

    def click_colour(self, colour, top):
        """Clicks the button of that colour once the window shows it."""
        spot = []
        wait_until(lambda: spot.append(first_pixel(window_picture(self.window[0]), colour, top)) or spot[-1], 20)
        if spot[-1]:
            self.click(spot[-1][0] + 40, spot[-1][1] + 20)
        return spot[-1] is not None

    def close(self):
        """Closes the window as its close button does; gives the exit code (None: it hung)."""
        # Without /f, taskkill asks the program's windows to close, as the close button does.
        subprocess.run(["wine", "taskkill", "/im", os.path.basename(self.process.args[1])], capture_output=True)
        try:
            return self.process.wait(timeout=60)
        except subprocess.TimeoutExpired:
            self.process.kill()
            return None


def screen_size():
    out = subprocess.run(["xdotool", "getdisplaygeometry"], capture_output=True, text=True).stdout.split()
    return int(out[0]), int(out[1])


def focused_window():
    out = subprocess.run(["xdotool", "getwindowfocus"], capture_output=True, text=True).stdout.strip()
    return int(out) if out.isdigit() else None


def pick_notepad(app, chooser, by):
    """Picks notepad in the chooser by keyboard (typing its title, Return) or by mouse (the list,
    then the button)."""
    cx, cy = origin_and_size(chooser[1])[:2]
    if by == "keyboard":
        wait_until(lambda: focused_window() == int(chooser[0], 16), 15)
        xdotool("type", "--delay", 30, NOTEPAD)
        xdotool("key", "Return")
    else:
        click(cx + 388, cy + 80)  # the list's arrow
        popdown = wait_for_window("popdown", 15)
        if popdown:
            px, py = origin_and_size(popdown[1])[:2]
            click(px + 100, py + 6)  # the first entry: notepad (Clickory's own window is not offered)
        click(cx + 203, cy + 117)  # "Start Monitoring"
    return app.wait_for_line("[INFO] Monitoring window: '%s'" % NOTEPAD, 30)


def new_shots(captures, before):
    return sorted(set(f for f in os.listdir(captures) if f.endswith(".png")) - before)


def ring_around(image, x, y):
    """Whether a red ring stands around (x, y) and the point itself is left as it was."""
    pixels = image.convert("RGB").load()
    width, height = image.size
    red = 0
    for dy in range(-26, 27):
        for dx in range(-26, 27):
            if 14 * 14 <= dx * dx + dy * dy <= 26 * 26 and 0 <= x + dx < width and 0 <= y + dy < height:
                r, g, b = pixels[x + dx, y + dy]
                red += r > 180 and g < 90 and b < 90
    r, g, b = pixels[x, y]
    return red >= 40 and not (r > 180 and g < 90 and b < 90)


def start_notepad():
    """Wine's notepad, placed beside the classic window rather than under it."""
    for name, value in (("iWindowPosX", 1000), ("iWindowPosY", 120), ("iWindowPosDX", 800), ("iWindowPosDY", 600)):
        subprocess.run(["wine", "reg", "add", "HKCU\\Software\\Microsoft\\Notepad", "/v", name, "/t", "REG_DWORD",
                        "/d", str(value), "/f"], capture_output=True)
    process = subprocess.Popen(["wine", "notepad"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return process, wait_for_window(NOTEPAD, 60, process)


# (screenshot mode, how notepad is picked)
RECORDINGS = [("focused", "keyboard"), ("screen", "mouse"), ("none", "keyboard")]


def root_children():
    """The root window's children now, as id -> (x, y, width, height)."""
    out = subprocess.run(["xwininfo", "-root", "-children"], capture_output=True, text=True).stdout
    found = {}
    for line in out.splitlines():
        line = line.strip()
        shape = re.search(r"\)\s+(\d+)x(\d+)\+(-?\d+)\+(-?\d+)", line)
        if line.startswith("0x") and shape:
            width, height, x, y = (int(v) for v in shape.groups())
            found[line.split(" ", 1)[0]] = (x, y, width, height)
    return found


def press_in_menu(app, notepad_origin, captures):
    """A press on an item of notepad's open Edit menu, a window of its own above notepad: a shot
    follows, as for a press in notepad itself, with its caption in the sidecar."""
    nx, ny = notepad_origin
    earlier = root_children()
    before = set(os.listdir(captures))
    click(nx + 55, ny + 32)  # "Edit" in the menu bar, below the title Wine draws
    def new_menus():
        return [g for w, g in root_children().items() if w not in earlier and g[2] > 40 and g[3] > 40]
    wait_until(new_menus, 10)
    menus = new_menus()
    check(menus, "desktop mode: notepad's Edit menu opened")
    if not menus:
        return
    mx, my, _, _ = menus[0]
    check(wait_until(lambda: len(new_shots(captures, before)) >= 1, 15), "desktop mode: a shot for the menu bar")
    before = set(os.listdir(captures))
    # Held, as a hand holds it, until the shot is there; then let go away from the item.
    xdotool("mousemove", mx + 30, my + 12, "mousedown", 1)
    check(wait_until(lambda: new_shots(captures, before), 15), "desktop mode: a shot for a press in the open menu")
    shots = new_shots(captures, before)
    sidecar = os.path.join(captures, shots[0][:-4] + ".json") if shots else ""
    wait_until(lambda: os.path.exists(sidecar), 10)
    caption = json.load(open(sidecar, encoding="utf-8")).get("extracted_text", "") if os.path.exists(sidecar) else ""
    xdotool("mousemove", nx + 300, ny + 300, "mouseup", 1)
    xdotool("key", "Escape", "key", "Escape")
    check(caption.startswith("Left click") and caption.endswith("in '%s'" % NOTEPAD),
          "desktop mode: the menu press's caption names notepad (%r)" % caption)


def record_notepad(program, captures, reports, work):
    """Desktop mode of the installed program following Wine's notepad, in each screenshot mode;
    then Export Report from the same window."""
    notepad_process, notepad = start_notepad()
    check(notepad is not None, "desktop mode: Wine's notepad is shown")
    if not notepad:
        return
    nx, ny, nw, nh = origin_and_size(notepad[1])
    press = (300, 250)  # inside notepad's text
    for mode, by in RECORDINGS:
        what = "desktop mode (%s, picked by %s)" % (mode, by)
        app = ClassicWindow(program, work, "desktop-" + mode)
        if not app.window:
            check(False, what + ": the classic window is shown")
            app.close()
            continue
        os.makedirs(captures, exist_ok=True)
        before = set(os.listdir(captures))
        app.click(*MODE_RADIO[mode])
        check(app.click_colour(START_BUTTON, 300), what + ": Start Desktop Mode pressed")
        chooser = wait_for_window("Select Target Window", 30)
        check(chooser is not None and pick_notepad(app, chooser, by), what + ": notepad chosen in the chooser")
        # The keyboard hook is set after the mouse hook: once typed keys show, presses are seen.
        xdotool("type", "--delay", 40, "secret")
        app.wait_for_line("[HOOK] Key press: *", 15)
        click(nx + press[0], ny + press[1])
        line = "[HOOK] Mouse click at (%d, %d)" % (nx + press[0], ny + press[1])
        check(app.wait_for_line(line, 15), what + ": the press is logged")
        if mode == "none":
            wait_until(lambda: False, 2.5)  # a shot would have come 1 s after the press
            check(not new_shots(captures, before), what + ": no shot")
        else:
            check(wait_until(lambda: new_shots(captures, before), 15), what + ": a shot about 1 s after the press")
            shots = new_shots(captures, before)
            if shots:
                with Image.open(os.path.join(captures, shots[0])) as image:
                    image.load()
                if mode == "focused":
                    spot, size, of = press, (nw, nh), "notepad's window"
                else:
                    spot, size, of = (nx + press[0], ny + press[1]), screen_size(), "the whole screen"
                check(image.size == size, "%s: the shot is %s, %s (expected %s)" % (what, of, image.size, size))
                check(ring_around(image, *spot), what + ": the red ring at the press in the shot")
        console = app.console()
        check("[HOOK] Key press: *" in console and "secret" not in console and "Key press: s" not in console,
              what + ": typed keys are masked on the console")
        if mode == "focused":
            shots_before = set(os.listdir(captures))
            app.click(450, 700)  # the classic window itself: not the followed window
            wait_until(lambda: False, 2.5)
            check(not new_shots(captures, shots_before), what + ": no shot for a press outside notepad")
            press_in_menu(app, (nx, ny), captures)
            export_report(app, captures, reports)
            stop_recording(app, (nx, ny), captures)
        code = app.close()
        check(code == 0, what + ": the program closed with exit code 0 (%s)" % code)
        if FAILURES:
            print("      console:\n" + console[-1500:])
    subprocess.run(["wine", "taskkill", "/f", "/im", "notepad.exe"], capture_output=True)
    notepad_process.wait(timeout=60)


RECORDING_LINE = (0xFE, 0xE2, 0xE2)  # the pale red behind "Recording '...' · N shots"


def stop_recording(app, notepad_origin, captures):
    """While notepad is followed the classic window shows the recording line and its first
    button stops the recording; presses in notepad then give no shot."""
    check(first_pixel(window_picture(app.window[0]), RECORDING_LINE, 300) is not None,
          "desktop mode: the recording line is shown")
    check(app.click_colour(START_BUTTON, 300), "desktop mode: Stop Desktop Mode pressed")
    check(app.wait_for_line("[INFO] Desktop mode stopped after ", 15), "desktop mode: the console says it stopped")
    check(wait_until(lambda: first_pixel(window_picture(app.window[0]), RECORDING_LINE, 300) is None, 15),
          "desktop mode: the recording line is gone after the stop")
    before = set(os.listdir(captures))
    click(notepad_origin[0] + 300, notepad_origin[1] + 250)
    wait_until(lambda: False, 2.5)  # a shot would have come 1 s after the press
    check(not new_shots(captures, before), "desktop mode: no shot after the stop")


def export_report(app, captures, reports):
    report = os.path.join(reports, "session_summary.docx")
    check(app.click_colour(EXPORT_BUTTON, 300), "Export Report pressed in the installed program's window")
    check(wait_until(lambda: os.path.exists(report), 60), "Export Report: %s written" % report)
    if os.path.exists(report):
        shots = [f for f in os.listdir(captures) if f.endswith(".png")]
        pictures = len(docx.Document(report).inline_shapes)
        check(pictures == len(shots), "Export Report: read back, %d pictures for %d shots" % (pictures, len(shots)))
    box = wait_for_window("Export Complete", 30)
    check(box is not None, "Export Report: the box saying so is shown")
    if box:
        wait_until(lambda: focused_window() == int(box[0], 16), 10)
        xdotool("key", "Return")
        check(wait_until(lambda: "Export Complete" not in x_windows(), 15), "Export Report: the box closes on Return")


def start_menu_window(menu, work):
    """The Start-menu entry opens the classic window and no console window beside it."""
    before = set(x_windows())
    opener = subprocess.Popen(["wine", "start", "/unix", menu], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    window = wait_for_window(MAIN_TITLE, 90)
    check(window is not None, "Start-menu entry: the classic window opens")
    if window:
        wait_until(lambda: False, 2.0)  # a console window would have come with the program
        others = sorted(t for t in set(x_windows()) - before - {MAIN_TITLE} if t.strip())
        check(not any("clickory" in t.lower() or "console" in t.lower() for t in others),
              "Start-menu entry: no console window beside it (new windows: %s)" % others)
    subprocess.run(["wine", "taskkill", "/im", "clickory.exe"], capture_output=True)
    check(wait_until(lambda: MAIN_TITLE not in x_windows(), 60), "Start-menu entry: the window closes")
    try:
        opener.wait(timeout=30)
    except subprocess.TimeoutExpired:
        opener.kill()


def windows_count(title):
    out = subprocess.run(["xwininfo", "-root", "-tree"], capture_output=True, text=True).stdout
    return out.count('"%s"' % title)


def second_instance(program, work):
    """A second instance started while one runs opens a window of its own; both close with 0."""
    first = ClassicWindow(program, work, "first")
    second = ClassicWindow(program, work, "second") if first.window else None
    check(second is not None and wait_until(lambda: windows_count(MAIN_TITLE) == 2, 30),
          "second instance: its own window beside the first one's")
    codes = [app.close() for app in (first, second) if app]
    check(codes == [0, 0], "second instance: both closed with exit code 0 (%s)" % codes)


def installed_command_line(program, captures, work):
    """The installed program's exports on what it recorded, with the user's folders named
    outside ASCII, and an output path longer than Windows' old 260-character limit."""
    shots = sorted(f for f in os.listdir(captures) if f.endswith(".png"))
    out = os.path.join(work, "installed")
    os.makedirs(out)
    source = windows_path(captures)
    for what, args, product, reader, expected in (
            ("report", ["export", "report", source, "-o", windows_path(os.path.join(out, "r.docx"))], "r.docx",
             lambda p: len(docx.Document(p).inline_shapes), len(shots)),
            ("animation", ["export", "animation", source, "--format", "gif", "-o",
                           windows_path(os.path.join(out, "a.gif"))], "a.gif", lambda p: gif_shape(p)["frames"],
             len(shots))):
        code, _, err = run(console_twin(program), args, True)
        path = os.path.join(out, product)
        got = reader(path) if code == 0 and os.path.exists(path) else None
        check(code == 0 and got == expected, "installed command line: export %s of the recorded shots, "
              "%s of %s read back (exit %d%s)" % (what, got, expected, code, "; " + err.strip()[-300:] if code else ""))
    reports = os.path.join(os.path.dirname(captures), "Reports")
    before = set(os.listdir(reports)) if os.path.isdir(reports) else set()
    code, stdout, err = run(console_twin(program), ["export", "summary", source], True)
    written = sorted(set(os.listdir(reports)) - before) if os.path.isdir(reports) else []
    user = os.path.basename(os.path.dirname(os.path.dirname(os.path.dirname(captures))))
    check(code == 0 and len(written) == 1 and user in stdout,
          "installed command line: export summary into Documents of the user '%s' (exit %d, %s)" % (user, code, written))
    deep = os.path.join(out, *["folder-of-a-long-path-%02d" % i for i in range(12)])
    os.makedirs(deep)
    target = windows_path(os.path.join(deep, "summary.docx"))
    code, _, err = run(console_twin(program), ["export", "summary", source, "-o", target], True)
    told = code == 1 and err.startswith("clickory: ")
    check((code == 0 and os.path.exists(os.path.join(deep, "summary.docx"))) or told,
          "installed command line: an output path of %d characters is written or refused with a clear line "
          "(exit %d%s)" % (len(target), code, "; " + err.strip()[-200:] if err else ""))


def wait_until(condition, seconds):
    """Wine hands back no process to wait for (an uninstaller restarts itself from a copy)."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if condition():
            return True
        time.sleep(0.25)
    return condition()


def install_again(installer, folder, captures, work):
    """Installing over an older installation (here: one without the MP4 module) completes it,
    keeps the user's captures, and the program still runs."""
    shots = sorted(os.listdir(captures))
    program = os.path.join(folder, "clickory.exe")
    module = os.path.join(folder, "clickory_mp4.dll")
    os.remove(module)
    done = subprocess.run(["wine", installer, "/S"], capture_output=True, timeout=300)
    check(done.returncode == 0 and wait_until(lambda: os.path.exists(module), 60),
          "installer over an older installation: the missing module put back (exit %d)" % done.returncode)
    check(sorted(os.listdir(captures)) == shots, "installer over an older installation: the captures stay")
    code, out, _ = run(program, ["--version"], True)
    check(code == 0 and out.startswith("clickory "), "installer over an older installation: the program runs (%r)" % out)


MODERN_LINE = "[LAUNCHER] Starting Clickory with the modern UI (Qt)..."
FALLBACK_LINE = "[LAUNCHER] Falling back to the classic UI (Tk)..."


def modern_window(folder, screens, work):
    """The installed program's default, the modern window, with Qt beside it; and the classic
    window in its place when a Qt DLL is missing."""
    with open(os.path.join(folder, "ui_config.json"), encoding="utf-8") as f:
        framework = json.load(f).get("ui_framework")
    check(framework == "qt", "installer: the modern front end chosen by default (%r)" % framework)
    for name in ("clickory_modern.dll", "Qt6Core.dll", "Qt6Gui.dll", "Qt6Widgets.dll", "libstdc++-6.dll",
                 os.path.join("plugins", "platforms", "qwindows.dll"),
                 os.path.join("plugins", "styles", "qwindowsvistastyle.dll")):
        check(os.path.exists(os.path.join(folder, name)), "installer: %s installed" % name)
    program = os.path.join(folder, "clickory.exe")
    app = ClassicWindow(program, work, "modern")
    opened = app.window is not None and app.wait_for_line(MODERN_LINE, 30)
    check(opened and FALLBACK_LINE not in app.console(), "modern window: opens with the modern front end")
    if not opened:
        print("      console:\n" + app.console()[-6000:])
    if app.window:
        wait_until(lambda: False, 1.0)  # the first drawing
        image = shown_picture(app.window[0])
        image.save(os.path.join(screens, "modern-window.png"))
        large_buttons_labelled(image)
    code = app.close()
    check(code == 0, "modern window: closes with exit code 0 (%s)" % code)
    widgets = os.path.join(folder, "Qt6Widgets.dll")
    os.rename(widgets, widgets + ".away")
    try:
        app = ClassicWindow(program, work, "modern-fallback")
        told = app.wait_for_line(FALLBACK_LINE, 30) and "[ERROR] Could not load the modern UI (Qt)" in app.console()
        check(app.window is not None and told,
              "modern window: without Qt6Widgets.dll the classic window opens in its place (%s)"
              % app.console().strip()[-300:])
        code = app.close()
        check(code == 0, "modern window: the classic window in its place closes with exit code 0 (%s)" % code)
    finally:
        os.rename(widgets + ".away", widgets)


# The modern window's colours (its style sheets), by which the checks find its controls.
MODERN_RED = (0xDC, 0x26, 0x26)      # "Start Desktop Mode" / "Stop Desktop Mode", "Export All"
MODERN_GREEN = (0x28, 0xA7, 0x45)    # "Preview & Edit Screenshots", the editor's "Save Changes"
MODERN_BLUE = (0x1E, 0x3A, 0x8A)     # a card's "Edit Image"
MODERN_PURPLE = (0x7C, 0x3A, 0xED)   # "Export as Animation"
DESCRIPTION_BOX = (0xF8, 0xF9, 0xFA)
REVIEW_TITLE = "Clickory - Preview & Edit Screenshots"
DESCRIPTION = "Typed under Wine: the notepad step, Übersicht – 日本"


def away_from_windows():
    """The pointer where no window is, so that no button shows its hover colour."""
    xdotool("mousemove", 5, screen_size()[1] - 5)


def press_colour(window, colour, top=0, dx=30, dy=15, seconds=20, half=None):
    """Presses, inside the X window (id, geometry), the control that first shows `colour` at or
    below the row `top` (negative: counted from the bottom), in the window's "left" or "right"
    half if asked; gives the spot or None."""
    away_from_windows()
    spot = []

    def seen():
        image = shown_picture(window[0])
        middle = image.size[0] // 2
        columns = {"left": range(middle), "right": range(middle, image.size[0])}.get(half)
        # A button or a box, not a letter in the same colour.
        spot.append(first_pixel(image, colour, top if top >= 0 else max(0, image.size[1] + top), columns, 40))
        return spot[-1]

    wait_until(seen, seconds)
    if not spot[-1]:
        return None
    x, y = origin_and_size(window[1])[:2]
    click(x + spot[-1][0] + dx, y + spot[-1][1] + dy)
    return spot[-1]


def return_in(title, seconds=30):
    """Return in the box or dialog of that title once it has the keyboard; whether it then closed."""
    box = wait_for_window(title, seconds)
    if not box:
        return False
    wait_until(lambda: focused_window() == int(box[0], 16), 10)
    xdotool("key", "Return")
    return wait_until(lambda: title not in x_windows(), 15)


def changed_box(before, after):
    """The bounding box (left, top, right, bottom) of the pixels that differ, or None."""
    from PIL import ImageChops
    return ImageChops.difference(before.convert("RGB"), after.convert("RGB")).getbbox()


def modern_run(program, work, what, steps):
    """Wine's notepad and the installed program's modern window, for `steps(app, notepad)`; both
    are closed after it, the program with exit code 0. Gives the program's window or None."""
    notepad_process, notepad = start_notepad()
    check(notepad is not None, what + ": Wine's notepad is shown")
    if not notepad:
        return None
    app = ClassicWindow(program, work, what.replace(" ", "-"))
    try:
        if app.window is None or not app.wait_for_line(MODERN_LINE, 30):
            check(False, what + ": the modern window opens")
        else:
            steps(app, notepad)
    finally:
        code = app.close()
        check(code == 0, what + ": the program closed with exit code 0 (%s)" % code)
        subprocess.run(["wine", "taskkill", "/f", "/im", "notepad.exe"], capture_output=True)
        notepad_process.wait(timeout=60)
        if FAILURES:
            print("      console:\n" + app.console()[-3000:])
    return app


def modern_session(program, screens, work):
    """The installed program's modern window as a user goes through it: desktop mode following
    Wine's notepad, the review screen with a typed description, a rectangle drawn in the editor,
    then the animation (GIF) and the Word report with descriptions; read back here. The
    description must be in its sidecar once the program has closed."""
    app = modern_run(program, work, "modern session", lambda app, notepad: _modern_session_steps(app, notepad, screens))
    if app:
        _modern_session_read_back(app)


def _capture_folder():
    users = os.path.join(os.environ["WINEPREFIX"], "drive_c", "users")
    found = [os.path.join(users, u, "Documents", "Clickory", "captures") for u in os.listdir(users)]
    return next((c for c in found if os.path.isdir(c)), None)


def record_in_modern(app, notepad, presses, what):
    """Desktop mode from the modern window, following notepad for `presses` presses, then
    stopped. Gives the shots taken (their names) and the row of the large buttons, or None."""
    captures = _capture_folder()
    check(captures is not None, what + ": the capture folder in Documents")
    if not captures:
        return None
    app.captures = captures
    before = set(os.listdir(captures))
    # The row of large buttons: "Preview & Edit" is the green one, desktop mode the first red one in its row.
    green = first_pixel(shown_picture(app.window[0]), MODERN_GREEN, 150, None, 40)
    check(green is not None, what + ": the large action buttons are drawn")
    if not green:
        return None
    app.buttons_row = green[1]
    check(press_colour(app.window, MODERN_RED, green[1]) is not None, what + ": Start Desktop Mode pressed")
    chooser = wait_for_window("Select Target Window", 30)
    check(chooser is not None and pick_notepad(app, chooser, "keyboard"), what + ": notepad chosen")

    def recording_line():
        return first_pixel(shown_picture(app.window[0]), RECORDING_LINE, green[1] + 40, None, 40)

    check(wait_until(recording_line, 15), what + ": the recording line is shown below the buttons")
    xdotool("type", "--delay", 40, "secret")
    app.wait_for_line("[HOOK] Key press: *", 15)
    # Notepad lies partly under the centred modern window: press where it shows, right of it.
    nx, ny, nw, nh = origin_and_size(notepad[1])
    mx, _, mw, _ = origin_and_size(app.window[1])
    press = (max(mx + mw + 60, nx + 60) - nx, 250)
    for count in range(1, presses + 1):
        click(nx + press[0], ny + press[1])
        check(wait_until(lambda: len(new_shots(captures, before)) >= count, 15),
              what + ": shot %d about 1 s after a press in notepad" % count)
    shots = new_shots(captures, before)
    check(press_colour(app.window, MODERN_RED, green[1]) is not None and
          app.wait_for_line("[INFO] Desktop mode stopped after ", 15), what + ": Stop Desktop Mode")
    check(wait_until(lambda: recording_line() is None, 15), what + ": the recording line is gone after the stop")
    app.session_shots = shots
    return shots or None


def open_review(app, cards, what):
    """Preview & Edit from the modern window; gives the review screen's window once it shows
    `cards` cards, or None."""
    check(press_colour(app.window, MODERN_GREEN, app.buttons_row - 5) is not None, what + ": Preview & Edit pressed")
    review = wait_for_window(REVIEW_TITLE, 60)
    check(review is not None, what + ": the review screen opens")
    if not review:
        return None
    check(app.wait_for_line("[PREVIEW] Screenshots after time filter: %d" % cards, 20),
          what + ": the review screen shows the %d shots of the session" % cards)
    wait_until(lambda: False, 2.0)  # the thumbnails, decoded on other threads
    return review


def type_description(review, text, what):
    """The first card's description, right of its picture: everything in it replaced by `text`,
    pasted as a user pastes it (xdotool's typing of letters outside the keyboard map does not
    reach Wine's programs)."""
    check(press_colour(review, DESCRIPTION_BOX, 110, 40, 40, half="right") is not None,
          what + ": the description box clicked")
    # xclip serves the selection from the background until something else takes it.
    subprocess.run(["xclip", "-selection", "clipboard", "-in"], input=text.encode("utf-8"), check=True)
    xdotool("key", "ctrl+a", "ctrl+v")


def _modern_session_steps(app, notepad, screens):
    wait_until(lambda: False, 1.0)  # the first drawing
    shown_picture(app.window[0]).save(os.path.join(screens, "wine-modern-main.png"))
    shots = record_in_modern(app, notepad, 2, "modern session")
    if not shots:
        return
    review = open_review(app, len(shots), "modern session")
    if not review:
        return
    shown_picture(review[0]).save(os.path.join(screens, "wine-modern-review.png"))
    type_description(review, DESCRIPTION, "modern session")
    first = os.path.join(app.captures, shots[0])
    original = Image.open(first)
    original.load()
    check(press_colour(review, MODERN_BLUE, 110, half="left") is not None, "modern session: Edit Image pressed")
    editor = wait_for_window("Edit Screenshot - " + shots[0], 30)
    check(editor is not None, "modern session: the editor opens on %s" % shots[0])
    if editor:
        _draw_rectangle(app, editor, first, original, screens)
    # With the description saved and the picture edited, the animation of the session...
    check(press_colour(review, MODERN_PURPLE, -150) is not None, "modern session: Export as Animation pressed")
    check(return_in("Choose Export Format"), "modern session: GIF chosen (the default)")
    check(return_in("GIF Export Settings"), "modern session: two seconds a shot (the default)")
    check(return_in("Save Animation As GIF"), "modern session: saved where the dialog suggests")
    check(return_in("GIF Export Successful", 60), "modern session: the GIF export says it succeeded")
    # ... and the Word report with descriptions, which closes the review screen.
    check(press_colour(review, MODERN_RED, -150) is not None, "modern session: Export All pressed")
    check(wait_until(lambda: REVIEW_TITLE not in x_windows(), 30), "modern session: the review screen closes")
    check(return_in("Export Successful", 60), "modern session: the Word report export says it succeeded")


def _draw_rectangle(app, editor, path, original, screens):
    """The rectangle tool (key R), one drag over the picture, Save Changes; the saved file has
    new pixels only around the dragged rectangle."""
    wait_until(lambda: focused_window() == int(editor[0], 16), 10)
    wait_until(lambda: False, 1.0)
    ex, ey, ew, eh = origin_and_size(editor[1])
    xdotool("key", "r")
    # The picture shows at natural size from the canvas's top left corner, under the two rows of tools.
    start = (ex + 150, ey + 200)
    end = (ex + 350, ey + 330)
    xdotool("mousemove", *start, "mousedown", 1)
    for step in range(1, 11):
        xdotool("mousemove", start[0] + (end[0] - start[0]) * step // 10, start[1] + (end[1] - start[1]) * step // 10)
    xdotool("mouseup", 1)
    wait_until(lambda: False, 0.5)
    shown_picture(editor[0]).save(os.path.join(screens, "wine-modern-editor.png"))
    check(press_colour(editor, MODERN_GREEN, -70) is not None, "modern session: Save Changes pressed")
    check(return_in("Success"), "modern session: the editor says the annotations are saved")
    check(wait_until(lambda: not any(t.startswith("Edit Screenshot - ") for t in x_windows()), 20),
          "modern session: the editor closes after saving")
    edited = Image.open(path)
    edited.load()
    box = changed_box(original, edited)
    width, height = end[0] - start[0], end[1] - start[1]
    check(box is not None and abs((box[2] - box[0]) - width) <= 12 and abs((box[3] - box[1]) - height) <= 12,
          "modern session: the saved shot has a %dx%d rectangle (changed pixels %s)" % (width, height, box))
    app.rectangle = box


def _modern_session_read_back(app):
    captures = getattr(app, "captures", None)
    shots = getattr(app, "session_shots", [])
    if not captures or not shots:
        return
    names = os.listdir(captures)
    gifs = [n for n in names if n.startswith("Clickory_Animation_") and n.endswith(".gif")]
    check(len(gifs) == 1, "modern session: the animation written into the capture folder (%s)" % gifs)
    if gifs:
        with Image.open(os.path.join(captures, gifs[0])) as gif:
            frames = gif.n_frames
            gif.seek(0)
            first_frame = gif.convert("RGB")
        check(frames == len(shots), "modern session: Pillow reads %d frames for %d shots" % (frames, len(shots)))
        box = getattr(app, "rectangle", None)
        if box:
            with Image.open(os.path.join(captures, shots[0])) as shot:
                scale = first_frame.size[0] / shot.size[0]
            # the middle of the rectangle's top edge, in the frame's pixels
            x, y = int((box[0] + box[2]) / 2 * scale), int((box[1] + 2) * scale)
            edge = [first_frame.getpixel((x, y + dy)) for dy in range(-2, 3)]
            check(any(r > 180 and g < 90 and b < 90 for r, g, b in edge),
                  "modern session: the GIF's first frame shows the drawn rectangle (%s at %d,%d)" % (edge, x, y))
    reports = sorted(n for n in names if n.endswith(".docx"))
    check(len(reports) == 1, "modern session: the Word report written into the capture folder (%s)" % reports)
    if reports:
        document = docx.Document(os.path.join(captures, reports[0]))
        texts = [p.text for p in document.paragraphs]
        check(any(DESCRIPTION in t for t in texts), "modern session: python-docx finds the typed description")
        check(len(document.inline_shapes) == len(shots), "modern session: %d pictures for %d shots" % (
            len(document.inline_shapes), len(shots)))
        box = getattr(app, "rectangle", None)
        if box and document.inline_shapes:
            blip = document.inline_shapes[0]._inline.graphic.graphicData.pic.blipFill.blip.embed
            import io
            picture = Image.open(io.BytesIO(document.part.related_parts[blip].blob)).convert("RGB")
            with Image.open(os.path.join(captures, shots[0])) as edited:
                same = picture.size == edited.size and changed_box(picture, edited) is None
            check(same, "modern session: the report's first picture is the edited shot, rectangle and all")
    sidecar = os.path.join(captures, shots[0][:-4] + ".json")
    data = json.load(open(sidecar, encoding="utf-8")) if os.path.exists(sidecar) else {}
    check(data.get("extracted_text") == DESCRIPTION and data.get("edited") is True,
          "modern session: after closing, the description is in %s (%s)" % (os.path.basename(sidecar), data))


def png_header_only(width, height):
    """A PNG that declares width x height and holds no pixels."""
    import zlib
    ihdr = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    chunk = b"IHDR" + ihdr
    return b"\x89PNG\r\n\x1a\n" + struct.pack(">I", len(ihdr)) + chunk + struct.pack(">I", zlib.crc32(chunk))


KEPT_DESCRIPTION = "Kept in the card although its sidecar cannot be written"


def modern_bad_input(program, screens, work):
    """The review screen of the installed program on what a session's folder can hold beside good
    shots: an empty file, a corrupt and a truncated PNG, one that declares 60000 x 60000 pixels,
    a sidecar that cannot be written (a folder in its place) and a shot that vanishes before the
    report. No crash; the Word report has the good shot, the typed description, and a line for
    each picture it could not take."""
    app = modern_run(program, work, "modern bad input",
                     lambda app, notepad: _bad_input_steps(app, notepad, screens) or _folder_through_a_file(app, work))
    report = getattr(app, "bad_input_report", None) if app else None
    if not report:
        return
    document = docx.Document(report)
    texts = [p.text for p in document.paragraphs]
    check(len(document.inline_shapes) == 1, "modern bad input: the report has the one good picture (%d)"
          % len(document.inline_shapes))
    check(any(KEPT_DESCRIPTION in t for t in texts), "modern bad input: the description that could not be saved "
          "reaches the report")
    errors = [t for t in texts if t.startswith("[Error loading image: ")]
    missing = [t for t in texts if t.startswith("[Image not found: ")]
    check(len(errors) == 3 and len(missing) == 1, "modern bad input: a line for each broken picture (%s) and "
          "for the vanished one (%s)" % (errors, missing))


def _folder_through_a_file(app, work):
    """A capture folder whose path runs through a file: Start Desktop Mode says so in a box and
    on the console, and no chooser opens."""
    if not getattr(app, "buttons_row", None):
        return
    blocker = os.path.join(work, "not-a-folder.txt")
    with open(blocker, "w") as f:
        f.write("a file where the capture folder's parent should be")
    check(press_colour(app.window, DESCRIPTION_BOX, 150, 40, 20) is not None,
          "modern bad input: the Capture Directory field clicked")
    xdotool("key", "ctrl+a")
    xdotool("type", "--delay", 20, windows_path(os.path.join(blocker, "captures")))
    check(press_colour(app.window, MODERN_RED, app.buttons_row) is not None,
          "modern bad input: Start Desktop Mode pressed with a folder inside a file")
    told = app.wait_for_line("[ERROR] Cannot start desktop mode: the capture folder", 15)
    check(told and return_in("Cannot Start"), "modern bad input: a folder inside a file is refused in a box and "
          "on the console (%r)" % app.console().strip()[-200:])
    check("Select Target Window" not in x_windows(), "modern bad input: and no chooser opens")


def _bad_input_steps(app, notepad, screens):
    shots = record_in_modern(app, notepad, 1, "modern bad input")
    if not shots:
        return
    captures = app.captures
    good = os.path.join(captures, shots[0])
    stamp = time.strftime("%Y%m%d_%H%M%S")
    with open(good, "rb") as f:
        whole = f.read()
    broken = {"empty": b"", "corrupt": b"\x89PNG\r\n\x1a\n garbage that is no chunk at all",
              "huge": png_header_only(60000, 60000), "cut": whole[:len(whole) // 2]}
    paths = {}
    for i, (name, data) in enumerate(broken.items(), 1):
        paths[name] = os.path.join(captures, "screenshot_%s_%06d.png" % (stamp, 900000 + i))
        with open(paths[name], "wb") as f:
            f.write(data)
    sidecar = good[:-4] + ".json"
    if os.path.exists(sidecar):
        os.remove(sidecar)
    os.makedirs(sidecar)  # a sidecar that cannot be written
    try:
        review = open_review(app, 1 + len(broken), "modern bad input")
        if not review:
            return
        shown_picture(review[0]).save(os.path.join(screens, "wine-modern-review-broken.png"))
        # The cards of the broken pictures, further down: the wheel over the cards.
        rx, ry, rw, rh = origin_and_size(review[1])
        xdotool("mousemove", rx + rw // 2, ry + rh // 2, "click", "--repeat", 12, 5)
        wait_until(lambda: False, 1.0)
        shown_picture(review[0]).save(os.path.join(screens, "wine-modern-review-broken-cards.png"))
        xdotool("click", "--repeat", 30, 4)
        check(app.process.poll() is None, "modern bad input: the review screen shows them all, no crash")
        type_description(review, KEPT_DESCRIPTION, "modern bad input")
        os.remove(paths["cut"])  # vanishes before the report
        before = set(os.listdir(captures))
        check(press_colour(review, MODERN_RED, -150) is not None, "modern bad input: Export All pressed")
        check(app.wait_for_line("[PREVIEW ERROR] Could not save the description of " + shots[0], 20),
              "modern bad input: the description that cannot be saved is told on the console")
        check(return_in("Export Successful", 60), "modern bad input: the Word report export says it succeeded")
        reports = [n for n in set(os.listdir(captures)) - before if n.endswith(".docx")]
        check(len(reports) == 1, "modern bad input: the Word report written (%s)" % reports)
        if reports:
            app.bad_input_report = os.path.join(captures, reports[0])
    finally:
        os.rmdir(sidecar)
        for path in paths.values():
            if os.path.exists(path):
                os.remove(path)


def large_buttons_labelled(image):
    """The four large action buttons side by side in the window, each with a white label: a font
    that gives wrong metrics draws them wider than the window, their labels out of sight."""
    green = first_pixel(image, MODERN_GREEN, 150, None, 40)
    check(green is not None, "modern window: the large action buttons are drawn")
    if not green:
        return
    row = image.crop((0, green[1], image.size[0], green[1] + 40))
    spans = {}
    for name, colour in (("two start", MODERN_RED), ("preview", MODERN_GREEN), ("export", MODERN_BLUE)):
        xs = [x for x in range(row.size[0]) if row.getpixel((x, 20)) == colour]
        spans[name] = (min(xs), max(xs)) if xs else None
    fits = all(spans.values()) and spans["two start"][1] < spans["preview"][0] < spans["export"][0] \
        and spans["export"][1] < image.size[0] - 20
    check(fits, "modern window: the buttons fit the window side by side (%s in %d pixels)" % (spans, image.size[0]))
    for name, span in spans.items():
        if not span:
            continue
        label = row.crop((span[0], 5, span[1] + 1, 35))
        white = sum(1 for p in label.getdata() if min(p) > 200)
        check(white > 40, "modern window: the %s button(s) show their label (%d white pixels)" % (name, white))


def choose_classic(installer, folder):
    """A silent install over the modern one with /FRONTEND=classic switches the window; an unknown
    choice is refused and changes nothing."""
    done = subprocess.run(["wine", installer, "/S", "/FRONTEND=other"], capture_output=True, timeout=300)
    check(done.returncode == 2, "installer: an unknown /FRONTEND is refused (exit %d)" % done.returncode)
    done = subprocess.run(["wine", installer, "/S", "/FRONTEND=classic"], capture_output=True, timeout=300)
    config = os.path.join(folder, "ui_config.json")

    def framework():
        with open(config, encoding="utf-8") as f:
            return json.load(f).get("ui_framework")

    check(done.returncode == 0 and wait_until(lambda: framework() == "tk", 60),
          "installer: /FRONTEND=classic writes the classic choice (exit %d, %r)" % (done.returncode, framework()))


def install_run_uninstall(installer, screens, work):
    """The silent install, the installed program's classic window, and the uninstall that keeps
    the user's captures. Gives nothing."""
    drive = os.path.join(os.environ["WINEPREFIX"], "drive_c")
    folder = os.path.join(drive, "Program Files", "Clickory")
    menu = os.path.join(drive, "ProgramData", "Microsoft", "Windows", "Start Menu", "Programs", "Clickory",
                        "Clickory.lnk")
    done = subprocess.run(["wine", installer, "/S"], capture_output=True, timeout=300)
    check(done.returncode == 0 and wait_until(lambda: os.path.exists(os.path.join(folder, "Uninstall.exe")), 60),
          "installer: silent install into %s (exit %d)" % (folder, done.returncode))
    for name in ("clickory.exe", "clickory.com", "clickory_mp4.dll", "tcl86.dll", "tk86.dll", "ui_config.json", "clickory.ico",
                 os.path.join("lib", "tcl8.6", "init.tcl"), os.path.join("lib", "tk8.6", "tk.tcl")):
        check(os.path.exists(os.path.join(folder, name)), "installer: %s installed" % name)
    check(os.path.exists(menu), "installer: the Start-menu entry")
    if os.path.exists(menu):
        working = shortcut_working_folder(menu)
        check(working is not None and working.rstrip("\\").lower() == "c:\\program files\\clickory",
              "installer: the Start-menu entry starts in the program folder (%r)" % working)
    if os.path.exists(os.path.join(folder, "clickory.com")):
        subsystems = [pe_subsystem(os.path.join(folder, n)) for n in ("clickory.exe", "clickory.com")]
        check(subsystems == [2, 3], "installer: clickory.exe a GUI program, clickory.com its console twin (%s)" % subsystems)
    if os.path.exists(os.path.join(folder, "clickory_modern.dll")):
        modern_window(folder, screens, work)
        modern_session(os.path.join(folder, "clickory.exe"), screens, work)
        modern_bad_input(os.path.join(folder, "clickory.exe"), screens, work)
        choose_classic(installer, folder)
    start_menu_window(menu, work)
    classic_window(os.path.join(folder, "clickory.exe"), screens, work)
    users = os.path.join(drive, "users")
    captures = [os.path.join(users, u, "Documents", "Clickory", "captures") for u in os.listdir(users)]
    captures = [c for c in captures if os.path.isdir(c)]
    check(bool(captures), "installed program: made its capture folder in Documents")
    if captures:
        reports = os.path.join(os.path.dirname(captures[0]), "Reports")
        record_notepad(os.path.join(folder, "clickory.exe"), captures[0], reports, work)
        installed_command_line(os.path.join(folder, "clickory.exe"), captures[0], work)
        second_instance(os.path.join(folder, "clickory.exe"), work)
        install_again(installer, folder, captures[0], work)
    kept = os.path.join(captures[0], "screenshot_20261215_120000_000000.png") if captures else None
    if kept:
        Image.new("RGB", (32, 32), (1, 2, 3)).save(kept)
    subprocess.run(["wine", os.path.join(folder, "Uninstall.exe"), "/S"], capture_output=True, timeout=300)
    check(wait_until(lambda: not os.path.exists(folder), 60), "uninstaller: the program folder is gone")
    check(not os.path.exists(menu), "uninstaller: the Start-menu entry is gone")
    if kept:
        check(os.path.exists(kept), "uninstaller: the user's captures stay")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--linux-program", required=True)
    parser.add_argument("--screens", required=True)
    parser.add_argument("--installer")
    args = parser.parse_args()
    work = tempfile.mkdtemp(prefix="clickory-program-check-")
    try:
        if os.path.exists(args.linux_program):
            compare_exports(args.program, args.linux_program, work)
            windows_mp4_plays(work)
        else:
            check(False, "the Linux program %s is there to compare with" % args.linux_program)
        if args.installer:
            install_run_uninstall(args.installer, args.screens, work)
        else:
            classic_window(args.program, args.screens, work)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print("%d failed" % len(FAILURES))
    return 1 if FAILURES else 0


if __name__ == "__main__":
    sys.exit(main())
