#!/usr/bin/python3
"""The program's MP4 export as a user's browser and ffprobe see it.

Runs `clickory export animation --format mp4` on shots of known colours, then checks with
ffprobe the codec, the colour tags, the frame count and every frame's duration, and plays
the file in headless Chromium: the first frame must load, at the size of the shots (an odd
size padded with white to even), and each frame must show its shot's colour. Last, where the
encoder is loaded on first use, with its H.264 library made unloadable, the export must fail
naming it and write nothing.

Usage: mp4_browser_check.py --program build/src/clickory [--encoder-loaded-on-use]
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile

from PIL import Image

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import mp4_readers  # noqa: E402

FAILURES = []
# Browsers and decoders round the colour conversion each their own way.
TOLERANCE = 10
WHITE = (255, 255, 255)

# (what, shot size, colours of the shots, seconds per shot, frame size, average frame rate)
CASES = [
    ("three shots at half a second", (640, 400), [(200, 40, 40), (40, 160, 60), (30, 90, 200)], 0.5,
     (640, 400), "2/1"),
    # Greys: the last row and the white one added share their chroma (4:2:0), which would mix
    # two colours there.
    ("a window of odd size", (608, 487), [(60, 60, 60), (150, 150, 150)], 2.0, (608, 488), "1/2"),
    ("ten seconds a shot", (320, 200), [(20, 20, 20), (240, 240, 240)], 10.0, (320, 200), "1/10"),
]


def check(condition, what):
    print(("ok    " if condition else "FAIL  ") + what, flush=True)
    if not condition:
        FAILURES.append(what)


def export(program, shots, video, seconds, env=None):
    return subprocess.run([program, "export", "animation", shots, "--format", "mp4", "--duration", str(seconds),
                           "-o", video], capture_output=True, text=True, timeout=300, env=env)


def check_case(program, work, what, size, colours, seconds, frame, rate):
    shots = os.path.join(work, what.replace(" ", "_"))
    os.makedirs(shots)
    for i, colour in enumerate(colours):
        Image.new("RGB", size, colour).save(os.path.join(shots, "shot_%02d.png" % i))
    video = os.path.join(work, what.replace(" ", "_") + ".mp4")
    done = export(program, shots, video, seconds)
    check(done.returncode == 0, "%s: exported (exit %d) %s" % (what, done.returncode, done.stderr.strip()[-300:]))
    if done.returncode != 0:
        return

    stream, durations = mp4_readers.probe(video)
    want = {"codec_name": "h264", "codec_tag_string": "avc1", "profile": "High", "pix_fmt": "yuv420p",
            "color_range": "tv", "color_space": "bt709", "color_primaries": "bt709", "color_transfer": "bt709",
            "width": frame[0], "height": frame[1], "avg_frame_rate": rate, "nb_read_frames": str(len(colours))}
    got = {key: stream.get(key) for key in want}
    check(got == want, "%s: ffprobe reads %s%s" % (what, got, "" if got == want else " (wanted %s)" % want))
    check(durations == [seconds] * len(colours), "%s: every frame lasts %s s (%s)" % (what, seconds, durations))

    # Inside the shot, its last row, and (odd height) the white row added below it.
    points = [[frame[0] // 2, frame[1] // 2], [frame[0] // 3, size[1] - 1]]
    if frame[1] > size[1]:
        points.append([frame[0] // 3, frame[1] - 1])
    # Each later frame is read in the middle of its time.
    times = [seconds * (i + 0.5) for i in range(1, len(colours))]
    played = mp4_readers.play_in_chromium(video, points, times)
    check("error" not in played and played.get("loadeddata"),
          "%s: Chromium plays it, loadeddata fired (%s)" % (what, played.get("error", "no error")))
    if "error" in played:
        return
    check([played["width"], played["height"]] == list(frame),
          "%s: Chromium decodes %dx%d" % (what, played["width"], played["height"]))
    check(abs(played["duration"] - seconds * len(colours)) < 0.01,
          "%s: Chromium gives a length of %s s" % (what, played["duration"]))
    for index, (colour, seen) in enumerate(zip(colours, played["frames"])):
        wanted = [colour, colour, WHITE][:len(points)]
        close = all(mp4_readers.colour_close(s, w, TOLERANCE) for s, w in zip(seen, wanted))
        check(close and len(seen) == len(points),
              "%s: frame %d shows %s (Chromium: %s)" % (what, index + 1, wanted, seen))


def check_without_encoder(program, work):
    """An H.264 library that cannot be loaded takes the MP4 choice away with a clear word."""
    broken = os.path.join(work, "broken-libraries")
    os.makedirs(broken)
    open(os.path.join(broken, "libopenh264.so.7"), "wb").close()
    shots = os.path.join(work, "without_encoder")
    os.makedirs(shots)
    Image.new("RGB", (64, 48), (10, 20, 30)).save(os.path.join(shots, "shot.png"))
    video = os.path.join(work, "without_encoder.mp4")
    env = dict(os.environ, LD_LIBRARY_PATH=broken)
    done = export(program, shots, video, 1.0, env)
    message = "clickory: error: The H.264 encoder (OpenH264) is required for MP4 video export.\n"
    check(done.returncode != 0 and message in done.stderr,
          "without a loadable encoder: fails naming it (exit %d) %r" % (done.returncode, done.stderr.strip()))
    check(not os.path.exists(video), "without a loadable encoder: no video written")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--encoder-loaded-on-use", action="store_true",
                        help="the encoder is a module the program loads on the first MP4 export")
    args = parser.parse_args()
    work = tempfile.mkdtemp(prefix="clickory-mp4-check-")
    try:
        for case in CASES:
            check_case(args.program, work, *case)
        if args.encoder_loaded_on_use:
            check_without_encoder(args.program, work)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print("%d failed" % len(FAILURES))
    return 1 if FAILURES else 0


if __name__ == "__main__":
    sys.exit(main())
