"""An MP4 read back by readers we did not write: ffprobe for the stream, and headless Chromium
for what a browser makes of it (it plays H.264 only; MPEG-4 Part 2 it refuses).

Used by tests/util/mp4_browser_check.py (the Linux program's videos) and by
tests/windows/program_check.py (the Windows program's, read back on Linux).
"""
import json
import os
import shutil
import socket
import subprocess
import tempfile
import urllib.error
import urllib.request

CHROMIUM = "/usr/bin/chromium"
CHROMEDRIVER = "/usr/bin/chromedriver"

# Waits for the first frame, reads the asked points from it through a canvas, then seeks to
# each later time asked and reads them again; the result lands in the page.
PAGE = """<!doctype html>
<html><body>
<video id="video" muted preload="auto" src="%(video)s"></video>
<script>
const asked = %(asked)s;
const video = document.getElementById("video");
const result = {frames: []};
let resolve_result;
window.result_ready = new Promise(resolve => { resolve_result = resolve; });
function finish() { resolve_result(result); }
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
  // "seeked" may come before the new frame is shown; the frame callback comes with it.
  video.requestVideoFrameCallback(() => { result.frames.push(read_points()); next(index + 1); });
  video.currentTime = asked.times[index];
}
// loadeddata says that the first frame is there; the frame callback, that it is shown.
const loaded = new Promise(resolve => video.addEventListener("loadeddata", resolve, {once: true}));
const shown = new Promise(resolve => video.requestVideoFrameCallback(resolve));
Promise.all([loaded, shown]).then(() => {
  result.loadeddata = true;
  result.width = video.videoWidth;
  result.height = video.videoHeight;
  result.duration = video.duration;
  result.frames.push(read_points());
  next(0);
});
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


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def webdriver(port, method, path, body=None):
    request = urllib.request.Request("http://127.0.0.1:%d%s" % (port, path), method=method,
                                     data=None if body is None else json.dumps(body).encode(),
                                     headers={"Content-Type": "application/json"})
    with urllib.request.urlopen(request, timeout=120) as answer:
        return json.loads(answer.read() or b"{}").get("value")


def play_in_chromium(path, points, times, seconds=60):
    """What headless Chromium shows of the video at `path`: whether loadeddata fired, the
    decoded size and duration, and the RGB colour at each of `points` ((x, y) pairs) in the
    first frame and after seeking to each of `times` (seconds). A dict with "error" when the
    browser refused the video. Driven through chromedriver, so that the page's result is
    waited for in real time, however long a loaded machine takes to decode."""
    work = tempfile.mkdtemp(prefix="clickory-mp4-browser-")
    driver = None
    try:
        shutil.copy(path, os.path.join(work, "video.mp4"))
        page = os.path.join(work, "page.html")
        with open(page, "w") as f:
            f.write(PAGE % {"video": "video.mp4", "asked": json.dumps({"points": points, "times": times})})
        port = free_port()
        driver = subprocess.Popen([CHROMEDRIVER, "--port=%d" % port], stdout=subprocess.PIPE,
                                  stderr=subprocess.DEVNULL, text=True)
        # It says so once it listens.
        for line in driver.stdout:
            if "started successfully" in line:
                break
        else:
            return {"error": "chromedriver did not start"}
        # A file:// page may read a file:// video's pixels only with file access allowed.
        options = {"binary": CHROMIUM, "args": [
            "--headless=new", "--no-sandbox", "--disable-gpu", "--no-first-run",
            "--user-data-dir=" + os.path.join(work, "profile"), "--allow-file-access-from-files"]}
        session = webdriver(port, "POST", "/session", {"capabilities": {"alwaysMatch": {
            "goog:chromeOptions": options}}})["sessionId"]
        try:
            webdriver(port, "POST", "/session/%s/timeouts" % session, {"script": seconds * 1000})
            webdriver(port, "POST", "/session/%s/url" % session, {"url": "file://" + page})
            try:
                return webdriver(port, "POST", "/session/%s/execute/async" % session, {
                    "script": "window.result_ready.then(arguments[0]);", "args": []})
            except urllib.error.HTTPError as e:
                return {"error": "the page gave no result: %s" % e.read().decode(errors="replace")[:300]}
        finally:
            webdriver(port, "DELETE", "/session/%s" % session)
    finally:
        if driver:
            driver.terminate()
            driver.wait(timeout=30)
        shutil.rmtree(work, ignore_errors=True)


def colour_close(got, want, tolerance):
    return len(got) == 3 and all(abs(g - w) <= tolerance for g, w in zip(got, want))
