#!/usr/bin/python3
"""The peers of the export benchmark: python-docx and Pillow doing the same work.

peers.py docx OUT.docx IMG...   writes the Word report layout with python-docx
peers.py gif OUT.gif MS IMG...  writes an animated GIF with Pillow (optimize off)
Prints the seconds taken.
"""
import sys
import time


def word_report(out, images):
    import docx
    from docx.enum.text import WD_ALIGN_PARAGRAPH
    from docx.shared import Inches, Pt, RGBColor
    import os
    start = time.perf_counter()
    d = docx.Document()
    for s in d.sections:
        s.top_margin = s.bottom_margin = s.left_margin = s.right_margin = Inches(1)
    d.add_heading("Clickory Documentation Report", 0).alignment = WD_ALIGN_PARAGRAPH.CENTER
    p = d.add_paragraph()
    p.alignment = WD_ALIGN_PARAGRAPH.CENTER
    p.add_run("Generated: now\n").bold = True
    p.add_run(f"Total Screenshots: {len(images)}\n")
    p.add_run("Edited Descriptions: 0\n")
    d.add_paragraph()
    for i, path in enumerate(images, 1):
        h = d.add_heading(f"Screenshot {i}", 2)
        h.runs[0].font.color.rgb = RGBColor(220, 38, 38)
        lp = d.add_paragraph()
        lp.add_run("Description: ").bold = True
        r = d.add_paragraph().add_run(f"Step {i} of the recorded session")
        r.font.size = Pt(11)
        d.add_paragraph()
        d.add_picture(path, width=Inches(6))
        c = d.add_paragraph()
        c.alignment = WD_ALIGN_PARAGRAPH.CENTER
        cr = c.add_run("File: " + os.path.basename(path))
        cr.italic = True
        cr.font.size = Pt(9)
        if i < len(images):
            d.add_page_break()
    d.add_paragraph()
    d.add_paragraph().add_run("Generated with Clickory - Every Step on Record").italic = True
    d.save(out)
    return time.perf_counter() - start


def pillow_gif(out, ms, images):
    from PIL import Image
    start = time.perf_counter()
    frames = []
    for path in images:
        im = Image.open(path)
        if im.mode in ("RGBA", "LA", "P"):
            im = im.convert("RGBA")
            bg = Image.new("RGB", im.size, (255, 255, 255))
            bg.paste(im, mask=im.split()[-1])
            im = bg
        elif im.mode != "RGB":
            im = im.convert("RGB")
        if frames and im.size != frames[0].size:
            im = im.resize(frames[0].size, Image.LANCZOS)
        frames.append(im)
    frames[0].save(out, save_all=True, append_images=frames[1:], duration=ms, loop=0, optimize=False)
    return time.perf_counter() - start


if __name__ == "__main__":
    kind, out = sys.argv[1], sys.argv[2]
    if kind == "docx":
        print(word_report(out, sys.argv[3:]))
    else:
        print(pillow_gif(out, int(sys.argv[3]), sys.argv[4:]))
