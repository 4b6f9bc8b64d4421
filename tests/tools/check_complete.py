#!/usr/bin/python3
"""Checks every file under a final name in a folder with independent readers: PNG with
Pillow, DOCX with python-docx, GIF and MP4 with ffprobe (every frame decoded). Prints one
line per file that does not read completely, then "checked N"."""
import os
import subprocess
import sys

import docx
from PIL import Image


def probe(path):
    result = subprocess.run(["ffprobe", "-v", "error", "-count_frames", "-select_streams", "v:0",
                             "-show_entries", "stream=nb_read_frames", "-of", "csv=p=0", path],
                            capture_output=True, text=True)
    frames = result.stdout.strip()
    if result.returncode != 0 or result.stderr.strip() or not frames.isdigit() or int(frames) < 1:
        raise ValueError(result.stderr.strip() or "no frames")


def check(path):
    ext = os.path.splitext(path)[1].lower()
    if ext == ".png":
        with Image.open(path) as image:
            image.load()
    elif ext == ".docx":
        docx.Document(path)
    elif ext in (".gif", ".mp4"):
        probe(path)


def main():
    folder = sys.argv[1]
    checked = 0
    for name in sorted(os.listdir(folder)):
        if name.startswith("."):
            continue  # hidden: not a final name
        try:
            check(os.path.join(folder, name))
        except Exception as error:  # any failure to read counts
            print(f"incomplete {name}: {error}")
        checked += 1
    print(f"checked {checked}")


main()
