#!/usr/bin/python3
"""The MP4 export side by side with ffmpeg's libx264 on the same full-HD screenshots, one run.

Makes N desktop-like 1920x1080 PNG shots as a recording of clicks gives them (windows of
text, typing, a moving pointer, a menu open in every third shot, another page every 10
shots), then writes them as a video with one frame a second:
  ours      `clickory export animation DIR --format mp4 --duration 1`
  libx264   `ffmpeg -framerate 1 -i shot_%03d.png -c:v libx264 -preset medium -crf 23
             -pix_fmt yuv420p` (GPL, so not what we ship; the size and quality to beat)
  mp4v      `ffmpeg ... -c:v mpeg4` with the settings our export used before H.264 (a bit rate
             of one bit per pixel and frame, a key frame every 12 frames, no B-frames)
Each runs on two cores (taskset -c 0,1), reading the PNGs included. Printed: file size,
luma PSNR against the shots (each side's own RGB to YUV conversion, the lowest frame and the
mean), processor time, wall time, peak memory, and the ratios to libx264. Then peak memory
of our export of 1 shot against N shots (memory must stay flat: one frame at a time).

With --stored-as-shots the PNGs are stored as the program stores its screenshots (zlib level
4, rows unfiltered) rather than as Pillow does (level 6, a filter chosen per row), which
changes how long reading them takes, for both sides.

Run: bench/exports/mp4_bench.py [--program build/src/clickory] [--shots 300] [--work DIR]
                                [--stored-as-shots]
"""
import argparse
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import zlib

from PIL import Image, ImageDraw, ImageFont

WIDTH, HEIGHT = 1920, 1080
FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
MONO = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf"
WORDS = ("the export writes one frame for every screenshot and each frame is shown for the time "
         "chosen in the dialog while the text of every window stays sharp enough to read").split()


def save_as_shot(image, path):
    """Stores `image` as the program stores a screenshot: 8-bit RGB, rows unfiltered, zlib level 4."""
    width, height = image.size
    data = image.tobytes()
    rows = b"".join(b"\0" + data[y * width * 3:(y + 1) * width * 3] for y in range(height))

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
                  + chunk(b"IDAT", zlib.compress(rows, 4)) + chunk(b"IEND", b""))


def make_shots(folder, count, as_shots=False):
    """Desktop-like shots: a task bar, two windows of text, an editor being typed into, a menu."""
    os.makedirs(folder, exist_ok=True)
    font = ImageFont.truetype(FONT, 15)
    mono = ImageFont.truetype(MONO, 14)
    title = ImageFont.truetype(FONT, 16)
    for i in range(count):
        path = os.path.join(folder, "shot_%03d.png" % i)
        if os.path.exists(path):
            continue
        scene = i // 10
        image = Image.new("RGB", (WIDTH, HEIGHT), (36 + 8 * (scene % 4), 72, 110))
        draw = ImageDraw.Draw(image)
        draw.rectangle([0, HEIGHT - 40, WIDTH, HEIGHT], fill=(30, 30, 34))
        for b in range(6):
            draw.rectangle([60 + 170 * b, HEIGHT - 34, 220 + 170 * b, HEIGHT - 6],
                           fill=(70, 70, 80) if b != scene % 6 else (110, 110, 130))
            draw.text((72 + 170 * b, HEIGHT - 28), "Window %d" % (b + 1), font=font, fill=(230, 230, 230))
        # A browser-like window with paragraphs, its content depending on the scene.
        x0, y0 = 80 + 40 * (scene % 5), 60 + 20 * (scene % 3)
        draw.rectangle([x0, y0, x0 + 1000, y0 + 860], fill=(255, 255, 255), outline=(90, 90, 90))
        draw.rectangle([x0, y0, x0 + 1000, y0 + 34], fill=(222, 226, 232))
        draw.text((x0 + 12, y0 + 8), "Ticket %d - Steps to reproduce" % (4000 + scene), font=title, fill=(20, 20, 20))
        for line in range(38):
            words = [WORDS[(line * 7 + k + scene * 3) % len(WORDS)] for k in range(11)]
            draw.text((x0 + 20, y0 + 50 + 21 * line), " ".join(words), font=font, fill=(40, 40, 40))
        draw.rectangle([x0 + 20, y0 + 810, x0 + 160, y0 + 845], fill=(25, 118, 210))
        draw.text((x0 + 48, y0 + 818), "Submit", font=title, fill=(255, 255, 255))
        # An editor in which one more character is typed every shot.
        ex, ey = 1140, 140
        draw.rectangle([ex, ey, ex + 720, ey + 700], fill=(30, 30, 30), outline=(120, 120, 120))
        typed = " ".join(WORDS)
        step = i % 10
        for line in range(26):
            text = typed[(line * 40) % len(typed):][:60] if line < 20 else ""
            if line == 20:
                text = typed[:step * 2]
            draw.text((ex + 14, ey + 14 + 25 * line), text, font=mono, fill=(200, 220, 180))
        # A menu opened by the click before this shot.
        if i % 3 == 1:
            mx, my = x0 + 60 + 70 * (i % 7), y0 + 60
            draw.rectangle([mx, my, mx + 260, my + 8 * 28 + 8], fill=(248, 248, 248), outline=(150, 150, 150))
            for k in range(8):
                if k == i % 8:
                    draw.rectangle([mx + 2, my + 4 + 28 * k, mx + 258, my + 30 + 28 * k], fill=(200, 220, 250))
                draw.text((mx + 14, my + 8 + 28 * k), WORDS[(i + k) % len(WORDS)].capitalize() + "...", font=font,
                          fill=(20, 20, 20))
        # The pointer, moving across the page.
        px, py = x0 + 100 + 60 * step, y0 + 200 + 40 * step
        draw.polygon([(px, py), (px, py + 22), (px + 6, py + 17), (px + 12, py + 26), (px + 15, py + 24),
                      (px + 10, py + 15), (px + 17, py + 15)], fill=(255, 255, 255), outline=(0, 0, 0))
        if as_shots:
            save_as_shot(image, path)
        else:
            image.save(path)


def measure(command):
    """Runs `command` on two cores; returns (wall s, processor s, peak KiB, stderr)."""
    started = time.monotonic()
    process = subprocess.Popen(["taskset", "-c", "0,1"] + command, stdout=subprocess.DEVNULL,
                               stderr=subprocess.PIPE, text=True)
    _, status, usage = os.wait4(process.pid, 0)
    wall = time.monotonic() - started
    err = process.stderr.read()
    process.stderr.close()
    process.returncode = os.waitstatus_to_exitcode(status)
    if process.returncode != 0:
        sys.exit("mp4_bench: %s failed (%d): %s" % (command[0], process.returncode, err[-500:]))
    return wall, usage.ru_utime + usage.ru_stime, usage.ru_maxrss, err


def luma_psnr(video, shots, reference_filter):
    """Per-frame luma PSNR of `video` against the shots, turned to YUV by `reference_filter`."""
    graph = "[1:v]%s[ref];[0:v]format=yuv420p[enc];[enc][ref]psnr=stats_file=-" % reference_filter
    done = subprocess.run(["ffmpeg", "-v", "error", "-i", video, "-framerate", "1", "-i",
                           os.path.join(shots, "shot_%03d.png"), "-lavfi", graph, "-f", "null", "-"],
                          capture_output=True, text=True)
    values = [float(v) for v in re.findall(r"psnr_y:(\S+)", done.stdout + done.stderr) if v != "inf"]
    return (min(values), sum(values) / len(values), len(values)) if values else (float("nan"),) * 2 + (0,)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", default="build/src/clickory")
    parser.add_argument("--shots", type=int, default=300)
    parser.add_argument("--work", help="keeps the shots there between runs")
    parser.add_argument("--stored-as-shots", action="store_true",
                        help="PNGs stored as the program stores screenshots, not as Pillow does")
    args = parser.parse_args()
    work = args.work or tempfile.mkdtemp(prefix="clickory-mp4-bench-")
    kind = "_stored" if args.stored_as_shots else ""
    shots = os.path.join(work, "shots_%d%s" % (args.shots, kind))
    one = os.path.join(work, "one_shot" + kind)
    out = os.path.join(work, "out")
    os.makedirs(out, exist_ok=True)
    print("making %d shots of %dx%d in %s" % (args.shots, WIDTH, HEIGHT, shots), flush=True)
    make_shots(shots, args.shots, args.stored_as_shots)
    make_shots(one, 1, args.stored_as_shots)

    pattern = os.path.join(shots, "shot_%03d.png")
    rate = str(WIDTH * HEIGHT)  # one bit per pixel at one frame a second
    sides = [
        ("ours (OpenH264)", os.path.join(out, "ours.mp4"),
         [args.program, "export", "animation", shots, "--format", "mp4", "--duration", "1", "-o",
          os.path.join(out, "ours.mp4")],
         "scale=out_color_matrix=bt709:out_range=tv,format=yuv420p"),
        ("libx264 medium crf 23", os.path.join(out, "x264.mp4"),
         ["ffmpeg", "-y", "-v", "error", "-framerate", "1", "-i", pattern, "-c:v", "libx264", "-preset", "medium",
          "-crf", "23", "-pix_fmt", "yuv420p", os.path.join(out, "x264.mp4")],
         "format=yuv420p"),
        ("mp4v as before", os.path.join(out, "mp4v.mp4"),
         ["ffmpeg", "-y", "-v", "error", "-framerate", "1", "-i", pattern, "-c:v", "mpeg4", "-tag:v", "mp4v",
          "-b:v", rate, "-g", "12", "-bf", "0", "-pix_fmt", "yuv420p", os.path.join(out, "mp4v.mp4")],
         "format=yuv420p"),
    ]
    rows = []
    for name, video, command, reference in sides:
        wall, cpu, peak, _ = measure(command)
        low, mean, frames = luma_psnr(video, shots, reference)
        rows.append((name, os.path.getsize(video), low, mean, frames, cpu, wall, peak))

    base = rows[1]
    print("\n%-24s %10s %7s %7s %6s %8s %8s %9s  %s" % ("", "size KB", "minY dB", "avgY dB", "frames", "cpu s",
                                                       "wall s", "peak MB", "size / cpu / wall vs libx264"))
    for name, size, low, mean, frames, cpu, wall, peak in rows:
        print("%-24s %10.0f %7.2f %7.2f %6d %8.2f %8.2f %9.1f  %.2f / %.2f / %.2f" % (
            name, size / 1024, low, mean, frames, cpu, wall, peak / 1024, size / base[1], cpu / base[5],
            wall / base[6]))

    single = measure([args.program, "export", "animation", one, "--format", "mp4", "--duration", "1", "-o",
                      os.path.join(out, "one.mp4")])
    print("\npeak memory of our export: %.1f MB for 1 shot, %.1f MB for %d (ratio %.2f)" % (
        single[2] / 1024, rows[0][7] / 1024, args.shots, rows[0][7] / single[2]))
    print("per frame: ours %.1f ms, libx264 %.1f ms of processor time" % (
        1000 * rows[0][5] / args.shots, 1000 * base[5] / args.shots))
    if not args.work:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
