"""Draws the small screenshot the finder's tests read (data/sensitive_lines.png) and prints
the boxes of its sensitive items. Run again only to change the fixture."""
import sys
from PIL import Image, ImageDraw, ImageFont

FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
LINES = [
    ("Contact: ", "jane.doe@example.com", " for access"),
    ("Deploy key ", "ghp_x7Kq2LmN9vR4tB8wZ3cY6pD1fH5jS0aE", ""),
]
# Text in other scripts, which must read as nothing sensitive without trouble.
OTHER_SCRIPTS = "Пароль сохранён · Κωδικός · كلمة المرور"


def main(path):
    font = ImageFont.truetype(FONT, 15)
    image = Image.new("RGB", (560, 112), "white")
    draw = ImageDraw.Draw(image)
    y = 14
    for before, secret, after in LINES:
        x = 12
        draw.text((x, y), before, font=font, fill=(30, 30, 30))
        x += draw.textlength(before, font=font)
        box = draw.textbbox((x, y), secret, font=font)
        draw.text((x, y), secret, font=font, fill=(30, 30, 30))
        x += draw.textlength(secret, font=font)
        draw.text((x, y), after, font=font, fill=(30, 30, 30))
        print(secret, box)
        y += 32
    draw.text((12, y), OTHER_SCRIPTS, font=font, fill=(30, 30, 30))
    image.save(path, optimize=True)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "data/sensitive_lines.png")
