#!/usr/bin/python3
"""The Word report with --redact side by side with its floor, the tesseract command, one run.

Makes N full-HD 1920x1080 PNG shots of forms and logs (light and dark, a coloured button,
mail addresses, phone and card numbers, keys), then times on the same machine:
  ours      `clickory export report DIR --redact`: the search on every core, then the report
  floor     the `tesseract` command with the finder's settings (the picture scaled 2x, page
            segmentation 11, one thread each) on every shot, as many at a time as there are
            cores: what the OCR alone costs, spread over the cores
  plain     `clickory export report DIR` without covering, for what the report itself costs
Ours runs twice: as it is, and with OMP_THREAD_LIMIT=1, which keeps Tesseract's own OpenMP
threads from multiplying the finder's thread a core. Printed: the wall times, the ratio
ours / floor (to stay within 1.3) and ours / (floor + plain).

Run: bench/exports/redact_report_bench.py [--program build/src/clickory] [--shots 300] [--work DIR]
"""
import argparse
import concurrent.futures
import os
import shutil
import subprocess
import sys
import tempfile
import time

from PIL import Image, ImageDraw, ImageFont

WIDTH, HEIGHT = 1920, 1080
FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
MONO = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf"


def usable_cores():
    """The cores this process may run on (taskset limits them; cpu_count does not see it)."""
    return len(os.sched_getaffinity(0))


def make_shots(folder, count):
    """Forms and logs with something to cover on every shot; every other one dark."""
    os.makedirs(folder, exist_ok=True)
    font = ImageFont.truetype(FONT, 17)
    mono = ImageFont.truetype(MONO, 15)
    for i in range(count):
        dark = i % 2 == 1
        ground, ink = ((30, 32, 36), (220, 222, 226)) if dark else ((246, 247, 249), (33, 37, 41))
        image = Image.new("RGB", (WIDTH, HEIGHT), ground)
        draw = ImageDraw.Draw(image)
        draw.rectangle((0, 0, WIDTH, 48), fill=(52, 58, 64))
        draw.text((20, 13), f"Customer record {i + 1}", font=font, fill="white")
        rows = [("Name", f"Customer {i}"), ("E-mail", f"user{i}.name@example.com"),
                ("Phone", f"+1 415 555 {1000 + i:04d}"), ("Card", "4111 1111 1111 1111"),
                ("IBAN", "DE89 3704 0044 0532 0130 00"), ("API key", f"sk-live-{i:04d}a8B2c7D1e6F3a9b0C5d8E")]
        for r, (label, value) in enumerate(rows):
            draw.text((80, 100 + 60 * r), label, font=font, fill=(108, 117, 125))
            draw.text((260, 100 + 60 * r), value, font=font, fill=ink)
        draw.rounded_rectangle((80, 480, 260, 530), 8, fill=(13, 110, 253))
        draw.text((130, 493), "Save", font=font, fill="white")
        for line in range(30):
            text = (f"2027-01-04 10:{line:02d}:17 INFO request from 10.0.{i % 250}.{line} "
                    f"user=ops{line}@example.org status=200 took {line * 7} ms")
            draw.text((960, 80 + 31 * line), text[:80], font=mono, fill=ink)
        image.save(os.path.join(folder, f"screenshot_20270104_10{i // 60 % 60:02d}{i % 60:02d}_000000.png"))


def timed(argv, env=None):
    start = time.monotonic()
    subprocess.run(argv, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env)
    return time.monotonic() - start


def floor_seconds(shots, work):
    """The tesseract command on each shot prepared as the finder reads it, all cores busy."""
    prepared = os.path.join(work, "prepared")
    os.makedirs(prepared, exist_ok=True)
    inputs = []
    for name in sorted(os.listdir(shots)):
        picture = Image.open(os.path.join(shots, name)).convert("L")
        picture = picture.resize((picture.width * 2, picture.height * 2), Image.BILINEAR)
        path = os.path.join(prepared, name)
        picture.save(path, compress_level=1)
        inputs.append(path)
    env = dict(os.environ, OMP_THREAD_LIMIT="1")
    start = time.monotonic()
    with concurrent.futures.ThreadPoolExecutor(max_workers=usable_cores()) as pool:
        list(pool.map(lambda p: subprocess.run(["tesseract", p, "-", "--psm", "11", "-l", "eng"], check=True,
                                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env),
                      inputs))
    return time.monotonic() - start


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", default="build/src/clickory")
    parser.add_argument("--shots", type=int, default=40)
    parser.add_argument("--work")
    args = parser.parse_args()
    if not shutil.which("tesseract"):
        sys.exit("the tesseract command is needed for the floor (apt-get install tesseract-ocr)")
    work = args.work or tempfile.mkdtemp(prefix="redact-bench-")
    shots = os.path.join(work, "shots")
    make_shots(shots, args.shots)
    program = os.path.abspath(args.program)
    floor = floor_seconds(shots, work)
    plain = timed([program, "export", "report", shots, "-o", os.path.join(work, "plain.docx")])
    ours = timed([program, "export", "report", shots, "--redact", "-o", os.path.join(work, "covered.docx")])
    # Tesseract's OpenMP threads inside each of the finder's threads, or not.
    one = timed([program, "export", "report", shots, "--redact", "-o", os.path.join(work, "covered1.docx")],
                dict(os.environ, OMP_THREAD_LIMIT="1"))
    print(f"{args.shots} full-HD shots, {usable_cores()} cores")
    print(f"  ours  (report --redact)        {ours:8.2f} s")
    print(f"  ours, OMP_THREAD_LIMIT=1       {one:8.2f} s")
    print(f"  floor (tesseract, every core)  {floor:8.2f} s")
    print(f"  plain (report, no covering)    {plain:8.2f} s")
    print(f"  ours / floor                   {ours / floor:8.2f}")
    print(f"  ours, OMP_THREAD_LIMIT=1 / floor {one / floor:6.2f}")
    print(f"  ours / (floor + plain)         {ours / (floor + plain):8.2f}")
    if not args.work:
        shutil.rmtree(work)


if __name__ == "__main__":
    main()
