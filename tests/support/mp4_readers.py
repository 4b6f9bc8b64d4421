"""An MP4 read back by readers we did not write: ffprobe for the stream, and headless Chromium
for what a browser makes of it (it plays H.264 only; MPEG-4 Part 2 it refuses).

Used by tests/util/mp4_browser_check.py (the Linux program's videos) and by
tests/windows/program_check.py (the Windows program's, read back on Linux).
"""
import json
import os
import shutil
import subprocess
import tempfile

CHROMIUM = "/usr/bin/chromium"

# Waits for the first frame, reads the asked points from it through a canvas, then seeks to
# each later time asked and reads them again; the result lands in the page for --dump-dom.
PAGE = """<!doctype html>
<html><body>
<video id="video" muted preload="auto" src="%(video)s"></video>
<pre id="result">waiting</pre>
<script>
const asked = %(asked)s;
const video = document.getElementById("video");
const result = {frames: []};
function finish() { document.getElementById("result").textContent = "RESULT " + JSON.stringify(result); }
video.addEventListener("error", () => {
  result.error = video.error ? video.error.code + " " + video.error.message : "unknown";
  finish();
});
function read_points() {
  const canvas = document.createElement("canvas");
  canvas.width = video.videoWidth;
  canvas.height = video.videoHeight;
  const context = canvas.getContext("2d");
  context.drawImage(video, 0, 0);
  return asked.points.map(([x, y]) => Array.from(context.getImageData(x, y, 1, 1).data.slice(0, 3)));
}
function next(index) {
  if (index >= asked.times.length) { finish(); return; }
  video.addEventListener("seeked", () => { result.frames.push(read_points()); next(index + 1); }, {once: true});
  video.currentTime = asked.times[index];
}
video.addEventListener("loadeddata", () => {
  result.loadeddata = true;
  result.width = video.videoWidth;
  result.height = video.videoHeight;
  result.duration = video.duration;
  result.frames.push(read_points());
  next(0);
}, {once: true});
</script>
</body></html>
"""


def probe(path):
    """The video stream and its frames as ffprobe reads them."""
    out = subprocess.run(
        ["ffprobe", "-v", "error", "-select_streams", "v:0", "-count_frames", "-show_entries",
         "stream=codec_name,codec_tag_string,profile,pix_fmt,color_range,color_space,color_primaries,"
         "color_transfer,width,height,avg_frame_rate,nb_read_frames:frame=duration_time,pkt_duration_time",
         "-of", "json", path], capture_output=True, text=True, timeout=120)
    data = json.loads(out.stdout or "{}")
    streams = data.get("streams") or [{}]
    durations = [float(f.get("duration_time", f.get("pkt_duration_time", "nan"))) for f in data.get("frames", [])]
    return streams[0], durations


def play_in_chromium(path, points, times):
    """What headless Chromium shows of the video at `path`: whether loadeddata fired, the
    decoded size and duration, and the RGB colour at each of `points` ((x, y) pairs) in the
    first frame and after seeking to each of `times` (seconds). A dict with "error" when the
    browser refused the video."""
    work = tempfile.mkdtemp(prefix="clickory-mp4-browser-")
    try:
        shutil.copy(path, os.path.join(work, "video.mp4"))
        page = os.path.join(work, "page.html")
        with open(page, "w") as f:
            f.write(PAGE % {"video": "video.mp4", "asked": json.dumps({"points": points, "times": times})})
        # A file:// page may read a file:// video's pixels only with file access allowed;
        # virtual time lets the page finish before the DOM is printed, without a fixed wait.
        done = subprocess.run(
            [CHROMIUM, "--headless=new", "--no-sandbox", "--disable-gpu", "--no-first-run",
             "--user-data-dir=" + os.path.join(work, "profile"), "--allow-file-access-from-files",
             "--virtual-time-budget=30000", "--dump-dom", "file://" + page],
            capture_output=True, text=True, timeout=120)
        for line in done.stdout.splitlines():
            start = line.find("RESULT {")
            if start >= 0:
                return json.loads(line[start + len("RESULT "):line.rindex("}") + 1])
        return {"error": "no result from the page (exit %d): %s" % (done.returncode, done.stderr.strip()[-300:])}
    finally:
        shutil.rmtree(work, ignore_errors=True)


def colour_close(got, want, tolerance):
    return len(got) == 3 and all(abs(g - w) <= tolerance for g, w in zip(got, want))
