#!/usr/bin/python3
"""The Windows program under Wine, side by side with the Linux program.

The same command-line exports run on the same captures (in a folder named with accents and
CJK): the exit status must match, failures must be told on standard error, and what each
program writes is read back by python-docx, Pillow and ffprobe and must agree. Then the
classic window opens from the Windows program, is photographed and closed with exit code 0.

Run by scripts/windows-tests.sh inside a Wine session (DISPLAY and WINEPREFIX set).
"""
import argparse
import json
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time

import docx
from PIL import Image

FAILURES = []


def check(condition, what):
    print(("ok    " if condition else "FAIL  ") + what, flush=True)
    if not condition:
        FAILURES.append(what)


def windows_path(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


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
        for side, prog in (("linux", linux_program), ("windows", program)):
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


def image_of_xwd(data):
    """The picture of an xwd dump of a 24-bit TrueColor window (what Xvfb gives)."""
    fields = struct.unpack(">25I", data[:100])
    header_size, width, height = fields[0], fields[4], fields[5]
    bits_per_pixel, bytes_per_line, ncolors = fields[11], fields[12], fields[19]
    byte_order = fields[7]
    if bits_per_pixel != 32:
        raise ValueError("xwd dump of %d bits per pixel" % bits_per_pixel)
    start = header_size + ncolors * 12
    raw = data[start:start + bytes_per_line * height]
    return Image.frombuffer("RGB", (width, height), raw, "raw", "BGRX" if byte_order == 0 else "XRGB",
                            bytes_per_line, 1)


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


def classic_window(program, screens, work):
    title = "Clickory - Every Step on Record"
    log = open(os.path.join(work, "classic.log"), "w+")
    process = subprocess.Popen(["wine", program], stdout=log, stderr=subprocess.STDOUT)
    deadline = time.monotonic() + 90
    window = None
    while time.monotonic() < deadline and process.poll() is None:
        window = x_windows().get(title)
        if window:
            break
        time.sleep(0.25)  # nothing to wait on: the window appears on another process's display
    check(window is not None, "classic window: '%s' is shown" % title)
    if window:
        time.sleep(1.0)  # let Tk finish its first drawing before the photograph
        os.makedirs(screens, exist_ok=True)
        shot = os.path.join(screens, "classic-window.png")
        xwd = subprocess.run(["xwd", "-silent", "-id", window[0]], capture_output=True).stdout
        image = image_of_xwd(xwd)
        image.save(shot)
        # Without a window manager Wine draws the title bar and border itself, inside the X window.
        width, height = image.size
        check(950 <= width <= 970 and 750 <= height <= 800,
              "classic window: 950 x 750 inside Wine's own frame (%d x %d), photographed into %s" % (width, height, shot))
        colours = len(set(image.resize((95, 75)).getdata()))
        check(colours > 3, "classic window: drawn, not blank (%d colours)" % colours)
    # Without /f, taskkill asks the program's windows to close, as the close button does.
    subprocess.run(["wine", "taskkill", "/im", os.path.basename(program)], capture_output=True)
    try:
        code = process.wait(timeout=60)
    except subprocess.TimeoutExpired:
        process.kill()
        code = None
    log.seek(0)
    console = log.read()
    check(code == 0, "classic window: closed with exit code 0 (%s)" % code)
    check("Clickory - Smart Documentation Tool" in console, "classic window: the banner on the console")
    if FAILURES:
        print("      console:\n" + console[-1500:])


def wait_until(condition, seconds):
    """Wine hands back no process to wait for (an uninstaller restarts itself from a copy)."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if condition():
            return True
        time.sleep(0.25)
    return condition()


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
    for name in ("clickory.exe", "clickory_mp4.dll", "tcl86.dll", "tk86.dll", "ui_config.json", "clickory.ico",
                 os.path.join("lib", "tcl8.6", "init.tcl"), os.path.join("lib", "tk8.6", "tk.tcl")):
        check(os.path.exists(os.path.join(folder, name)), "installer: %s installed" % name)
    check(os.path.exists(menu), "installer: the Start-menu entry")
    classic_window(os.path.join(folder, "clickory.exe"), screens, work)
    users = os.path.join(drive, "users")
    captures = [os.path.join(users, u, "Documents", "Clickory", "captures") for u in os.listdir(users)]
    captures = [c for c in captures if os.path.isdir(c)]
    check(bool(captures), "installed program: made its capture folder in Documents")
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
