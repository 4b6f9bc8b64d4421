"""Checks a covered copy against its original with Pillow: every listed box is painted in
one colour, and every pixel outside the boxes is the original's. Prints what differs.

usage: check_covered.py ORIGINAL COVERED 'x,y,w,h' ..."""
import sys
from PIL import Image


def main(original_path, covered_path, *boxes):
    original = Image.open(original_path).convert("RGB")
    covered = Image.open(covered_path)
    if covered.size != original.size or covered.mode != "RGB":
        print("size or mode differs:", covered.size, covered.mode)
        return 1
    rects = [tuple(int(v) for v in b.split(",")) for b in boxes]
    inside = lambda x, y: any(bx <= x < bx + bw and by <= y < by + bh for bx, by, bw, bh in rects)
    a, b = original.load(), covered.load()
    for bx, by, bw, bh in rects:
        colours = {b[x, y] for x in range(bx, bx + bw) for y in range(by, by + bh)}
        if colours != {(0, 0, 0)}:
            print("box", (bx, by, bw, bh), "holds", sorted(colours)[:4])
            return 1
    for y in range(original.height):
        for x in range(original.width):
            if not inside(x, y) and a[x, y] != b[x, y]:
                print("pixel", (x, y), "changed from", a[x, y], "to", b[x, y])
                return 1
    print("ok")
    return 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
