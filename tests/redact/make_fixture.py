"""Draws the small screenshots the finder's tests read (data/sensitive_lines.png, lines of
text, and data/buttons.png, white text on coloured buttons) and prints the boxes of their
sensitive items. Run again only to change the fixtures."""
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


def buttons(path):
    font = ImageFont.truetype("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf", 14)
    image = Image.new("RGB", (420, 100), (246, 248, 250))
    draw = ImageDraw.Draw(image)
    for (x, y), colour, before, secret in [((16, 14), (227, 98, 9), "Write to ", "help@example.org"),
                                          ((16, 56), (11, 99, 206), "Continue", "")]:
        width = draw.textlength(before + secret, font=font)
        draw.rounded_rectangle((x, y, x + width + 30, y + 32), radius=6, fill=colour)
        draw.text((x + 15, y + 8), before, font=font, fill="white")
        if secret:
            left = x + 15 + draw.textlength(before, font=font)
            draw.text((left, y + 8), secret, font=font, fill="white")
            print(secret, draw.textbbox((left, y + 8), secret, font=font))
    image.save(path, optimize=True)


if __name__ == "__main__":
    main("data/sensitive_lines.png")
    buttons("data/buttons.png")
