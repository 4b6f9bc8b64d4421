#!/usr/bin/python3
"""The Debian package of a built tree, read back with dpkg-deb and run from where it unpacks.

Packs the build folder with cpack into a temporary folder (the install rules on the files
already built; nothing is compiled), then checks the control fields, the declared
dependencies against what this machine has installed, the exact file list and its owners,
the desktop entry and icons, that every program and module finds its libraries, and finally
runs the unpacked command: --version, a session summary of two shots (read back with
python-docx and Pillow) and, with the MP4 module, an MP4 (read back with ffprobe).
"""
import argparse
import io
import json
import os
import re
import shutil
import subprocess
import sys
import tarfile
import tempfile

import docx
from PIL import Image

FAILURES = []


def check(condition, what):
    print(("ok    " if condition else "FAIL  ") + what, flush=True)
    if not condition:
        FAILURES.append(what)


def run(command, **kwargs):
    return subprocess.run(command, capture_output=True, text=True, errors="replace", timeout=300, **kwargs)


def pack(config, folder):
    done = run(["cpack", "-G", "DEB", "--config", config, "-B", folder])
    packages = [f for f in os.listdir(folder) if f.endswith(".deb")]
    if done.returncode != 0 or len(packages) != 1:
        sys.exit("deb_check: cpack made no package (exit %d)\n%s%s" % (done.returncode, done.stdout, done.stderr))
    return os.path.join(folder, packages[0])


def field(package, name):
    return run(["dpkg-deb", "-f", package, name]).stdout.strip()


def relations(text):
    """[[(package, operator, version)...] per comma-separated item]; alternatives split on |."""
    items = []
    for item in filter(None, (i.strip() for i in text.split(","))):
        alternatives = []
        for alternative in item.split("|"):
            m = re.fullmatch(r"\s*([a-z0-9][a-z0-9.+-]*)(?::\w+)?\s*(?:\(\s*([<>=]+)\s*([^)\s]+)\s*\))?\s*", alternative)
            alternatives.append((m.group(1), m.group(2), m.group(3)) if m else (alternative.strip(), "?", None))
        items.append(alternatives)
    return items


def installed_version(name):
    done = run(["dpkg-query", "-W", "-f", "${Status}\t${Version}", name])
    status, _, version = done.stdout.partition("\t")
    return version if done.returncode == 0 and status.endswith(" installed") else None


def satisfied(name, operator, version):
    have = installed_version(name)
    if have is None or operator is None:
        return have is not None
    op = {">=": "ge", "<=": "le", "=": "eq", ">>": "gt", "<<": "lt"}.get(operator)
    return op is not None and run(["dpkg", "--compare-versions", have, op, version]).returncode == 0


def check_control(package, args):
    arch = run(["dpkg", "--print-architecture"]).stdout.strip()
    expected = {"Package": "clickory", "Version": args.version, "Architecture": arch,
                "Maintainer": "Clickory developers", "Section": "utils", "Priority": "optional"}
    for name, value in expected.items():
        got = field(package, name)
        check(got == value, "control %s is %r (got %r)" % (name, value, got))
    check(os.path.basename(package) == "clickory_%s_%s.deb" % (args.version, arch),
          "file name %s" % os.path.basename(package))
    description = field(package, "Description").splitlines()
    check(len(description) > 1 and description[0] and description[0] not in description[1],
          "description: a synopsis and a longer text of its own (%r)" % description[:2])
    check(field(package, "Homepage") == "", "no homepage field")

    depends, recommends = field(package, "Depends"), field(package, "Recommends")
    # (what needs it, pattern of the Debian package, where it must be declared)
    needed = [
        ("the classic front end (Tcl)", r"libtcl8\.6", depends),
        ("the classic front end (Tk)", r"libtk8\.6", depends),
        ("the X11 backend", r"libx11-6", depends),
        ("pictures, opened on first use", r"libvips\d+", depends),
        ("the model server's HTTP, opened on first use", r"libcurl\d+(t64)?", depends),
        ("captions (AT-SPI), opened on first use", r"libatspi2\.0-0(t64)?", recommends),
        ("finding sensitive text (OCR)", r"libtesseract\d+", depends),
        ("its English model, read at run time", r"tesseract-ocr-eng", depends),
    ]
    if args.modern:
        needed.append(("the modern front end's module", r"libqt6widgets6(t64)?", depends))
    if args.mp4:
        needed.append(("the MP4 module's H.264 encoder", r"libopenh264-\d+", depends))
        needed.append(("the MP4 module's muxer", r"libavformat\d+", depends))
    for what, pattern, declared in needed:
        names = [a[0] for item in relations(declared) for a in item]
        check(any(re.fullmatch(pattern, n) for n in names), "%s: %s declared" % (what, pattern))
    # What apt would have to find: every relation is met by a package installed here.
    for kind, text in (("Depends", depends), ("Recommends", recommends)):
        for item in relations(text):
            check(any(satisfied(*a) for a in item),
                  "%s %s is met on this machine" % (kind, " | ".join(
                      n if op is None else "%s (%s %s)" % (n, op, v) for n, op, v in item)))


def expected_files(args):
    app = ["clickory", "ui_config.json", "clickory.ico", "clickory.png"]
    if args.modern:
        app.append("libclickory_modern.so")
    if args.mp4:
        app.append("libclickory_mp4.so")
    files = {"usr/lib/clickory/" + f for f in app}
    files |= {"usr/bin/clickory", "usr/share/applications/clickory.desktop"}
    files |= {"usr/share/icons/hicolor/%s/apps/clickory.png" % s for s in ("16x16", "32x32", "48x48", "256x256")}
    return files


def check_files(package, args):
    tar_bytes = subprocess.run(["dpkg-deb", "--fsys-tarfile", package], capture_output=True, check=True).stdout
    with tarfile.open(fileobj=io.BytesIO(tar_bytes)) as tar:
        members = tar.getmembers()
    entries = {m.name[2:] if m.name.startswith("./") else m.name: m for m in members}
    listed = {name for name, m in entries.items() if not m.isdir()}
    expected = expected_files(args)
    check(listed == expected, "exactly the program's files (missing %s, not ours to ship %s)" % (
        sorted(expected - listed), sorted(listed - expected)))
    check(all(m.uid == 0 and m.gid == 0 for m in members), "every entry belongs to root")
    check(not [n for n, m in entries.items() if m.mode & 0o022 and not m.issym()],
          "nothing is writable by group or others")
    program = entries.get("usr/lib/clickory/clickory")
    check(program is not None and program.mode & 0o111 == 0o111, "the program is executable")
    command = entries.get("usr/bin/clickory")
    check(command is not None and (command.issym() or command.mode & 0o111), "usr/bin/clickory is a command")
    listing = run(["dpkg-deb", "-c", package]).stdout
    check(not re.search(r"test|bench|stub|CMake|\.o$|\.a$|cmake_install|CTest", listing, re.M | re.I),
          "dpkg-deb -c lists nothing from tests, benchmarks or the build tree")


def check_unpacked(root, args):
    command = os.path.join(root, "usr/bin/clickory")
    program = os.path.join(root, "usr/lib/clickory/clickory")
    check(os.path.realpath(command) == os.path.realpath(program),
          "usr/bin/clickory leads to usr/lib/clickory/clickory inside the unpacked tree")

    entry = os.path.join(root, "usr/share/applications/clickory.desktop")
    validator = shutil.which("desktop-file-validate")
    check(validator is not None, "desktop-file-validate is installed (desktop-file-utils, scripts/install-deps.sh)")
    if validator:
        done = run([validator, entry])
        check(done.returncode == 0 and not done.stdout.strip(), "desktop entry is valid %s" % done.stdout.strip())
    with open(entry, encoding="utf-8") as f:
        keys = dict(line.rstrip("\n").split("=", 1) for line in f if "=" in line)
    check(os.path.exists(os.path.join(root, "usr/bin", keys.get("Exec", "").split(" ")[0])),
          "the desktop entry starts the packaged command (%r)" % keys.get("Exec"))
    for size in (16, 32, 48, 256):
        icon = os.path.join(root, "usr/share/icons/hicolor/%dx%d/apps/%s.png" % (size, size, keys.get("Icon")))
        ok = os.path.exists(icon)
        if ok:
            with Image.open(icon) as image:
                ok = image.size == (size, size)
        check(ok, "the %dx%d icon named by the desktop entry is a picture of that size" % (size, size))

    for binary in sorted(os.listdir(os.path.join(root, "usr/lib/clickory"))):
        path = os.path.join(root, "usr/lib/clickory", binary)
        if binary == "clickory" or binary.endswith(".so"):
            done = run(["ldd", "-r", path])
            problems = [l.strip() for l in done.stdout.splitlines() + done.stderr.splitlines()
                        if "not found" in l or "undefined symbol" in l]
            check(done.returncode == 0 and not problems, "%s finds every library and symbol %s" % (binary, problems))


def shot_colours(document):
    colours = []
    for shape in document.inline_shapes:
        blob = document.part.related_parts[shape._inline.graphic.graphicData.pic.blipFill.blip.embed].blob
        with Image.open(io.BytesIO(blob)) as image:
            colours.append(image.convert("RGB").getpixel((image.width // 2, image.height // 2)))
    return colours


def close(a, b):
    return all(abs(x - y) <= 8 for x, y in zip(a, b))


def check_runs(root, work, args):
    command = os.path.join(root, "usr/bin/clickory")
    env = dict(os.environ, CLICKORY_MODEL_PORT="9", CLICKORY_MODEL_TIMEOUT="1")
    env.pop("DISPLAY", None)
    done = run([command, "--version"], env=env)
    check(done.returncode == 0 and args.version in done.stdout, "clickory --version tells %s (%r%s)" % (
        args.version, done.stdout.strip(), done.stderr.strip()))

    shots = os.path.join(work, "shots")
    os.makedirs(shots)
    colours = [(200, 40, 40), (40, 160, 60)]
    for i, colour in enumerate(colours):
        Image.new("RGB", (320 + 40 * i, 200), colour).save(
            os.path.join(shots, "screenshot_20261215_1010%02d_%06d.png" % (i, i)))
    names = sorted(os.listdir(shots))

    summary = os.path.join(work, "summary.docx")
    done = run([command, "export", "summary", shots, "-o", summary], env=env)
    check(done.returncode == 0 and os.path.exists(summary),
          "export summary from the unpacked program (exit %d) %s" % (done.returncode, done.stderr.strip()[-400:]))
    if os.path.exists(summary):
        document = docx.Document(summary)
        texts = [p.text for p in document.paragraphs]
        check(all(any(name in t for t in texts) for name in names), "the summary names both shots")
        got = shot_colours(document)
        check(len(got) == len(colours) and all(close(a, b) for a, b in zip(got, colours)),
              "the summary holds both shots in order (centre colours %s)" % got)

    if args.mp4:
        video = os.path.join(work, "steps.mp4")
        # The program would also take the module from the build folder it was built in; the
        # dynamic loader's own log tells which file it opened.
        trace = os.path.join(work, "loader")
        os.makedirs(trace)
        done = run([command, "export", "animation", shots, "--format", "mp4", "--duration", "1", "-o", video],
                   env=dict(env, LD_DEBUG="files", LD_DEBUG_OUTPUT=os.path.join(trace, "log")))
        check(done.returncode == 0 and os.path.exists(video),
              "MP4 export from the unpacked program (exit %d) %s" % (done.returncode, done.stderr.strip()[-400:]))
        loaded = set()
        for log in os.listdir(trace):
            with open(os.path.join(trace, log), errors="replace") as f:
                loaded |= set(re.findall(r"file=(\S*libclickory_mp4\.so) \[\d+\];\s+dynamically loaded", f.read()))
        packaged = os.path.realpath(os.path.join(root, "usr/lib/clickory/libclickory_mp4.so"))
        check([os.path.realpath(p) for p in loaded] == [packaged],
              "the MP4 module came from the package (loaded %s)" % sorted(loaded))
        if os.path.exists(video):
            probe = run(["ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                         "stream=codec_type,width,height", "-of", "json", video])
            streams = json.loads(probe.stdout or "{}").get("streams", [])
            check(probe.returncode == 0 and streams and streams[0].get("codec_type") == "video",
                  "ffprobe reads a video stream from the MP4 (%s)" % streams)
    leftovers = [f for f in os.listdir(work) if f.startswith(".")]
    check(not leftovers, "no partial files left beside the exports (%s)" % leftovers)


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--config", required=True, help="CPackConfig.cmake of the build folder")
    parser.add_argument("--version", required=True, help="the project's version")
    parser.add_argument("--modern", action="store_true", help="the build has the modern front end's module")
    parser.add_argument("--mp4", action="store_true", help="the build has the MP4 module")
    args = parser.parse_args()
    with tempfile.TemporaryDirectory(prefix="clickory-deb-") as work:
        package = pack(args.config, os.path.join(work, "pack"))
        print("package: %s (%d bytes)" % (os.path.basename(package), os.path.getsize(package)), flush=True)
        check_control(package, args)
        check_files(package, args)
        root = os.path.join(work, "root")
        subprocess.run(["dpkg-deb", "-x", package, root], check=True)
        check_unpacked(root, args)
        exports = os.path.join(work, "exports")
        os.makedirs(exports)
        check_runs(root, exports, args)
    if FAILURES:
        print("%d check(s) failed:\n  %s" % (len(FAILURES), "\n  ".join(FAILURES)))
        sys.exit(1)
    print("deb_check: every check passed")


if __name__ == "__main__":
    main()
