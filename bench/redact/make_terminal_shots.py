"""Adds real terminal shots to the benchmark set: an xterm with the bitmap font 9x15 on a
private X server (Xvfb, display chosen free), showing a shell session with keys, tokens,
addresses and secrets among ordinary output. The font's cells are exactly 9 x 15 pixels, so
each item's box follows from its row and column. Writes NAME.png and NAME.json into OUTDIR.

usage: make_terminal_shots.py OUTDIR"""
import json
import os
import random
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import make_shots as m  # noqa: E402  (the made-up data)

CELL_W, CELL_H, BORDER = 9, 15, 2


def session(r):
    """Lines of the session, each a list of (text, kind or None)."""
    user = r.choice(m.FIRST)
    lines = [
        [("%s@ci:~$ export OPENAI_API_KEY=" % user, None), ("sk-proj-" + m.mixed(r, 32), "key")],
        [("%s@ci:~$ curl -H 'Authorization: Bearer " % user, None), (m.mixed(r, 40), "token"), ("' https://api.example.com/v1/me", None)],
        [('{"id": %s, "email": "' % m.digits(r, 6), None), (m.email(r), "email"), ('", "phone": "', None), (m.phone(r), "phone"), ('"}', None)],
        [("%s@ci:~$ git clone https://" % user, None), ("ghp_" + m.mixed(r, 36), "key"), ("@github.com/acme/shop.git", None)],
        [("Cloning into 'shop'... done. %d objects, %s" % (r.randrange(999, 99999), m.date(r)), None)],
        [("%s@ci:~$ tail -n 4 /var/log/nginx/access.log" % user, None)],
    ]
    for _ in range(4):
        lines.append([(m.ip(r).split(":")[0], "ip"), (' - - [%s] "GET /cart/%s HTTP/1.1" 200 %d' % (m.date(r), m.digits(r, 5), r.randrange(100, 99999)), None)])
    lines += [
        [("%s@ci:~$ cat deploy.env" % user, None)],
        [("SLACK_TOKEN=", None), ("xoxb-%s-%s-%s" % (m.digits(r, 11), m.digits(r, 12), m.mixed(r, 24)), "key")],
        [("AWS_ACCESS_KEY_ID=", None), ("AKIA" + "".join(r.choice(m.string.ascii_uppercase + m.string.digits) for _ in range(16)), "key")],
        [("DB_PASSWORD=", None), (m.secret(r), "secret")],
        [("PAYOUT_IBAN=", None), (m.iban(r).replace(" ", ""), "iban")],
        [("%s@ci:~$ uptime" % user, None)],
        [(" %02d:%02d:%02d up %d days, load average: 0.%02d" % (r.randrange(24), r.randrange(60), r.randrange(60), r.randrange(400), r.randrange(99)), None)],
        [("%s@ci:~$ " % user, None)],
    ]
    return lines


def free_display():
    for n in range(150, 250):
        if not os.path.exists("/tmp/.X11-unix/X%d" % n) and not os.path.exists("/tmp/.X%d-lock" % n):
            return n
    raise RuntimeError("no free X display")


COLUMNS = 212


def shoot(name, lines, colours, out_dir, work):
    # A wrapped line would move the rows below it.
    assert all(sum(len(t) for t, _ in line) <= COLUMNS for line in lines)
    text_file = os.path.join(work, name + ".txt")
    with open(text_file, "w") as f:
        f.write("\n".join("".join(t for t, _ in line) for line in lines) + "\n")
    display = free_display()
    server = subprocess.Popen(["Xvfb", ":%d" % display, "-screen", "0", "1920x1080x24", "-nolisten", "tcp"],
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    env = dict(os.environ, DISPLAY=":%d" % display)
    try:
        for _ in range(100):
            if os.path.exists("/tmp/.X11-unix/X%d" % display):
                break
            time.sleep(0.05)
        fg, bg = colours
        term = subprocess.Popen(["xterm", "-fn", "9x15", "-geometry", "%dx71+0+0" % COLUMNS, "-b", str(BORDER), "-bw", "0",
                                 "-fg", fg, "-bg", bg, "-e", "sh", "-c", "cat '%s'; sleep 60" % text_file],
                                env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            time.sleep(1.5)  # xterm draws the text once cat has written it
            png = os.path.join(out_dir, name + ".png")
            subprocess.run(["scrot", "-o", png], env=env, check=True)
        finally:
            term.terminate()
            term.wait(timeout=10)
    finally:
        server.terminate()
        server.wait(timeout=10)
    items = []
    for row, line in enumerate(lines):
        col = 0
        for text, kind in line:
            if kind:
                items.append({"kind": kind, "text": text,
                              "box": [BORDER + col * CELL_W, BORDER + row * CELL_H, len(text) * CELL_W, CELL_H]})
            col += len(text)
    with open(os.path.join(out_dir, name + ".json"), "w") as f:
        json.dump({"items": items}, f, indent=1)


def main(out_dir):
    os.makedirs(out_dir, exist_ok=True)
    r = random.Random(3838)
    work = tempfile.mkdtemp(prefix="clickory-redact-xterm-")
    for name, colours in [("shot_90_xterm_light", ("black", "white")), ("shot_91_xterm_dark", ("#e5e5e5", "#101010"))]:
        shoot(name, session(r), colours, out_dir, work)
    print("2 xterm shots in %s" % out_dir)


if __name__ == "__main__":
    main(sys.argv[1])
