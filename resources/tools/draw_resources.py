#!/usr/bin/python3
"""Draws the program icon and the button pictograms into resources/.

Run once by hand after a design change (needs python3-pil); the results are committed,
so building never depends on Python.
"""
import math
import pathlib

from PIL import Image, ImageDraw

HERE = pathlib.Path(__file__).resolve().parent.parent
RED = (220, 38, 38, 255)
DARK_RED = (153, 27, 27, 255)
WHITE = (255, 255, 255, 255)
NAVY = (30, 58, 138, 255)
SS = 4  # supersampling factor: draw large, scale down for smooth edges


def icon_master(size=256):
    s = size * SS
    img = Image.new("RGBA", (s, s), (0, 0, 0, 0))
    d = ImageDraw.Draw(img)
    pad = s * 0.04
    d.rounded_rectangle([pad, pad, s - pad, s - pad], radius=s * 0.2, fill=RED)
    d.rounded_rectangle([pad, s * 0.72, s - pad, s - pad], radius=s * 0.2, fill=DARK_RED)
    d.rectangle([pad, s * 0.72, s - pad, s * 0.8], fill=DARK_RED)
    # A page with a captured step: the document the tool produces.
    page = [s * 0.2, s * 0.16, s * 0.68, s * 0.8]
    d.rounded_rectangle(page, radius=s * 0.04, fill=WHITE)
    for i, width in enumerate((0.36, 0.28, 0.32)):
        y = s * (0.27 + i * 0.1)
        d.rounded_rectangle([s * 0.27, y, s * (0.27 + width), y + s * 0.045], radius=s * 0.02, fill=NAVY)
    # The red click ring, as the screenshots carry it, with the pointer that made it.
    cx, cy, r = s * 0.62, s * 0.62, s * 0.15
    d.ellipse([cx - r, cy - r, cx + r, cy + r], outline=RED, width=int(s * 0.04))
    d.ellipse([cx - r - s * 0.02, cy - r - s * 0.02, cx + r + s * 0.02, cy + r + s * 0.02],
              outline=WHITE, width=int(s * 0.018))
    arrow = [(0, 0), (0, 0.3), (0.075, 0.23), (0.125, 0.34), (0.17, 0.32), (0.12, 0.21), (0.21, 0.21)]
    pts = [(cx + x * s, cy + y * s) for x, y in arrow]
    d.polygon(pts, fill=WHITE, outline=(17, 24, 39, 255))
    d.line(pts + [pts[0]], fill=(17, 24, 39, 255), width=int(s * 0.012))
    return img.resize((size, size), Image.LANCZOS)


def monitor(d, s):
    d.rounded_rectangle([s * 0.06, s * 0.12, s * 0.94, s * 0.72], radius=s * 0.08, fill=(55, 65, 81, 255))
    d.rectangle([s * 0.14, s * 0.2, s * 0.86, s * 0.64], fill=(96, 165, 250, 255))
    d.polygon([(s * 0.4, s * 0.72), (s * 0.6, s * 0.72), (s * 0.66, s * 0.86), (s * 0.34, s * 0.86)],
              fill=(156, 163, 175, 255))
    d.rounded_rectangle([s * 0.24, s * 0.84, s * 0.76, s * 0.92], radius=s * 0.03, fill=(209, 213, 219, 255))


def globe(d, s):
    c, r = s / 2, s * 0.43
    d.ellipse([c - r, c - r, c + r, c + r], fill=(37, 99, 235, 255))
    line = (219, 234, 254, 255)
    w = max(1, int(s * 0.05))
    d.ellipse([c - r * 0.45, c - r, c + r * 0.45, c + r], outline=line, width=w)
    d.line([c, c - r, c, c + r], fill=line, width=w)
    d.line([c - r, c, c + r, c], fill=line, width=w)
    for k in (-0.5, 0.5):
        half = r * math.sqrt(1 - k * k)
        d.line([c - half, c + k * r, c + half, c + k * r], fill=line, width=w)
    d.ellipse([c - r, c - r, c + r, c + r], outline=(30, 64, 175, 255), width=w)


def document(d, s):
    fold = s * 0.24
    body = [(s * 0.18, s * 0.06), (s * 0.82 - fold, s * 0.06), (s * 0.82, s * 0.06 + fold),
            (s * 0.82, s * 0.94), (s * 0.18, s * 0.94)]
    d.polygon(body, fill=(255, 255, 255, 255), outline=(107, 114, 128, 255))
    d.polygon([(s * 0.82 - fold, s * 0.06), (s * 0.82 - fold, s * 0.06 + fold), (s * 0.82, s * 0.06 + fold)],
              fill=(209, 213, 219, 255))
    for i in range(4):
        y = s * (0.42 + i * 0.13)
        d.rectangle([s * 0.28, y, s * (0.72 if i < 3 else 0.55), y + s * 0.05], fill=(75, 85, 99, 255))


def pictogram(draw_fn, size=20):
    s = size * SS
    img = Image.new("RGBA", (s, s), (0, 0, 0, 0))
    draw_fn(ImageDraw.Draw(img), s)
    return img.resize((size, size), Image.LANCZOS)


def main():
    master = icon_master(256)
    master.save(HERE / "clickory.png")
    master.save(HERE / "clickory.ico", sizes=[(16, 16), (32, 32), (48, 48), (256, 256)])
    # The small sizes of the icon theme on Linux: the icon file's own pictures.
    ico = Image.open(HERE / "clickory.ico")
    for size in (16, 32, 48):
        folder = HERE / "icons" / f"{size}x{size}"
        folder.mkdir(parents=True, exist_ok=True)
        ico.ico.getimage((size, size)).save(folder / "clickory.png")
    out = HERE / "pictograms"
    out.mkdir(exist_ok=True)
    pictogram(monitor).save(out / "desktop.png")
    pictogram(globe).save(out / "web.png")
    pictogram(document).save(out / "report.png")


if __name__ == "__main__":
    main()
