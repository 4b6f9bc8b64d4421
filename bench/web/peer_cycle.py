# The same watcher steps done with Pillow, for comparison in the web benchmark.
# Usage: peer_cycle.py DISPLAY LEFT TOP RIGHT BOTTOM FRAME_A.png FRAME_B.png OUT_DIR ROUNDS
import hashlib
import statistics
import sys
import time

from PIL import Image, ImageChops, ImageFilter, ImageGrab

display = sys.argv[1]
bbox = tuple(int(v) for v in sys.argv[2:6])
frame_a = Image.open(sys.argv[6]).convert("RGB")
frame_b = Image.open(sys.argv[7]).convert("RGB")
out_dir = sys.argv[8]
rounds = int(sys.argv[9])


def grab():
    return ImageGrab.grab(bbox=bbox, xdisplay=display).convert("RGB")


def blur(img):
    return img.filter(ImageFilter.GaussianBlur(0.4))


def changed_enough(cur, prev):
    w, h = min(cur.width, prev.width), min(cur.height, prev.height)
    box = ImageChops.difference(cur.crop((0, 0, w, h)), prev.crop((0, 0, w, h))).getbbox()
    if not box:
        return False
    total = cur.width * cur.height
    return total > 0 and (box[2] - box[0]) * (box[3] - box[1]) / total >= 0.004


def phash(img):
    return hashlib.md5(img.resize((64, 64), Image.BILINEAR).convert("RGB").tobytes()).digest()


def timed(step):
    times = []
    for _ in range(rounds):
        t0 = time.perf_counter()
        step()
        times.append((time.perf_counter() - t0) * 1000.0)
    return statistics.median(times)


saved = blur(grab())
blurred_a, blurred_b = blur(frame_a), blur(frame_b)
counter = [0]


def unchanged():
    assert not changed_enough(blur(grab()), saved)


def changed_and_saved():
    cur = blur(frame_b)
    grab()  # the grab of the cycle; the changed page comes from frame B
    assert changed_enough(cur, blurred_a)
    phash(cur)
    counter[0] += 1
    cur.save(f"{out_dir}/peer_{counter[0]}.png")


print("grab", timed(grab))
print("blur", timed(lambda: blur(frame_b)))
print("hash", timed(lambda: phash(blurred_b)))
print("unchanged", timed(unchanged))
print("changed", timed(changed_and_saved))
