#!/usr/bin/python3
"""Prints a .docx as JSON as python-docx reads it, for the C++ tests to compare.

{"paragraphs": [{"style", "alignment", "keep_with_next", "text", "runs": [{"text", "bold", "italic", "size",
"colour", "breaks": ["line"|"page"], "pictures": [[cx, cy], ...]}]}],
 "sections": [{"top", "bottom", "left", "right", "page_width", "page_height"}]}
Sizes are in points, margins and pictures in EMU, colours as RRGGBB.
"""
import json
import sys

import docx
from docx.oxml.ns import qn


def run_record(run):
    breaks = [br.get(qn("w:type")) or "line" for br in run._r.iter(qn("w:br"))]
    pictures = [[int(e.get("cx")), int(e.get("cy"))]
                for e in run._r.iter(qn("wp:extent"))]
    colour = run.font.color.rgb if run.font.color and run.font.color.type else None
    return {
        "text": run.text,
        "bold": bool(run.bold),
        "italic": bool(run.italic),
        "size": run.font.size.pt if run.font.size else None,
        "colour": str(colour) if colour is not None else None,
        "breaks": breaks,
        "pictures": pictures,
    }


def alignment_name(paragraph):
    value = paragraph.alignment
    return None if value is None else str(value).split(".")[-1].split(" ")[0].lower()


def paragraph_record(paragraph):
    return {
        "style": paragraph.style.name,
        "alignment": alignment_name(paragraph),
        "keep_with_next": bool(paragraph.paragraph_format.keep_with_next),
        "text": paragraph.text,
        "runs": [run_record(r) for r in paragraph.runs],
    }


def section_record(section):
    return {
        "top": section.top_margin, "bottom": section.bottom_margin,
        "left": section.left_margin, "right": section.right_margin,
        "page_width": section.page_width, "page_height": section.page_height,
    }


def main():
    document = docx.Document(sys.argv[1])
    json.dump({
        "paragraphs": [paragraph_record(p) for p in document.paragraphs],
        "sections": [section_record(s) for s in document.sections],
        "styles": sorted(s.name for s in document.styles),
    }, sys.stdout, ensure_ascii=False)


if __name__ == "__main__":
    main()
