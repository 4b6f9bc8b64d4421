#!/usr/bin/python3
"""Draws full-HD screenshots for scripts/windows-redact-bench.sh: a light form, a dark
terminal log, a table and a page with coloured buttons, each with mail addresses, numbers and
keys among ordinary text. The same pictures go to both builds, so only their times and hits
are compared; how well the finder reads is the finder's own benchmark's business."""
import os
import sys

from PIL import Image, ImageDraw, ImageFont

FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
MONO = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf"


def form(draw, font):
    fields = [("Name", "Jane Doe"), ("E-mail", "jane.doe@example.com"), ("Phone", "+1 415 555 0134"),
              ("Card", "4111 1111 1111 1111"), ("IBAN", "DE89 3704 0044 0532 0130 00"), ("Notes", "Call after 5 pm")]
    for i, (label, value) in enumerate(fields):
        y = 160 + i * 90
        draw.text((300, y + 10), label, font=font, fill=(60, 60, 60))
        draw.rectangle((480, y, 1300, y + 50), outline=(170, 170, 170), fill="white")
        draw.text((495, y + 12), value, font=font, fill=(20, 20, 20))


def log(draw, font):
    for i in range(40):
        line = "2027-01-04 10:%02d:%02d INFO login user=ops%02d@example.org from 10.0.%d.%d token=%s" % (
            i, (i * 7) % 60, i, i, 200 + i, "tk_%08x%08x" % (i * 2654435761 % 2**32, i * 40503))
        draw.text((20, 20 + i * 26), line if i % 3 else "2027-01-04 10:%02d:00 WARN retrying the request" % i,
                  font=font, fill=(200, 220, 200))


def table(draw, font):
    for r in range(16):
        y = 100 + r * 56
        draw.line((100, y, 1820, y), fill=(210, 210, 210))
        cells = ["Order %d" % (1000 + r), "customer%d@shop.example" % r, "+44 20 7946 %04d" % (r * 37),
                 "5500 0000 0000 0004" if r % 4 == 0 else "paid"]
        for c, text in enumerate(cells):
            draw.text((120 + c * 430, y + 16), text, font=font, fill=(30, 30, 30))


def buttons(draw, font):
    draw.text((200, 120), "Share this page with support@example.net or your team", font=font, fill=(30, 30, 30))
    colours = [(0, 120, 215), (16, 124, 16), (196, 43, 28), (90, 50, 160)]
    labels = ["Send to anna.berg@example.com", "Copy key sk-4f9XbQ2mT7kL1pR8", "Call +49 30 1234567",
              "Open AKIAIOSFODNN7EXAMPLE"]
    for i, (colour, label) in enumerate(zip(colours, labels)):
        y = 260 + i * 150
        draw.rounded_rectangle((200, y, 900, y + 80), radius=10, fill=colour)
        draw.text((230, y + 26), label, font=font, fill="white")


def main(folder):
    os.makedirs(folder, exist_ok=True)
    font, mono = ImageFont.truetype(FONT, 22), ImageFont.truetype(MONO, 17)
    for name, ground, draw_it, face in (("form", "white", form, font), ("log", (24, 24, 28), log, mono),
                                        ("table", (250, 250, 250), table, font),
                                        ("buttons", (245, 245, 245), buttons, font)):
        image = Image.new("RGB", (1920, 1080), ground)
        draw_it(ImageDraw.Draw(image), face)
        image.save(os.path.join(folder, name + ".png"))


if __name__ == "__main__":
    main(sys.argv[1])
