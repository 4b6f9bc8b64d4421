"""Makes the screenshot set of the sensitive-text benchmark: browser pages (forms, tables,
logs, terminals, mail, settings, coloured buttons; light and dark) rendered by headless
Chromium at 1920 x 1080, each sensitive item a marked span whose box is read back from the
page. Writes NAME.png and NAME.json (the items' kinds, texts and boxes) into OUTDIR.

usage: make_shots.py OUTDIR"""
import base64
import json
import os
import random
import shutil
import string
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "support"))
from mp4_readers import CHROMEDRIVER, CHROMIUM, free_port, webdriver  # noqa: E402  (the tests' driver helpers)

WIDTH, HEIGHT = 1920, 1080

# --- made-up data, sensitive and not -------------------------------------------------------

FIRST = ["anna", "ben", "chloe", "david", "emma", "felix", "grace", "henry", "ines", "jonas",
         "kara", "liam", "maria", "noah", "olga", "paul"]
LAST = ["schmidt", "miller", "novak", "garcia", "jensen", "rossi", "dubois", "kowalski",
        "tanaka", "oconnor", "weber", "silva"]
DOMAINS = ["example.com", "mail.example.org", "corp-net.co.uk", "shop.example.de", "acme.io",
           "northwind.example.net"]


def email(r):
    sep = r.choice([".", "_", ""])
    return "%s%s%s@%s" % (r.choice(FIRST), sep, r.choice(LAST), r.choice(DOMAINS))


def digits(r, n):
    return "".join(r.choice(string.digits) for _ in range(n))


def phone(r):
    return r.choice([
        lambda: "+1 %s 555 %s" % (r.choice(["415", "212", "646", "303"]), digits(r, 4)),
        lambda: "(%s) %s-%s" % (digits(r, 3), digits(r, 3), digits(r, 4)),
        lambda: "+49 30 %s" % digits(r, 8),
        lambda: "0151 %s %s" % (digits(r, 4), digits(r, 4)),
        lambda: "+44 20 %s %s" % (digits(r, 4), digits(r, 4)),
    ])()


def luhn_digit(body):
    total = 0
    for i, c in enumerate(reversed(body)):
        d = int(c)
        if i % 2 == 0:
            d = d * 2 - 9 if d * 2 > 9 else d * 2
        total += d
    return str((10 - total % 10) % 10)


def card(r):
    body = r.choice(["4", "51", "55", "4532"]) 
    body += digits(r, 15 - len(body))
    number = body + luhn_digit(body)
    sep = r.choice([" ", "-", " "])
    return sep.join(number[i:i + 4] for i in range(0, 16, 4))


def iban(r):
    country, bban = r.choice([
        ("DE", lambda: digits(r, 18)),
        ("GB", lambda: "".join(r.choice(string.ascii_uppercase) for _ in range(4)) + digits(r, 14)),
        ("NL", lambda: "".join(r.choice(string.ascii_uppercase) for _ in range(4)) + digits(r, 10)),
        ("FR", lambda: digits(r, 23)),
    ])
    bban = bban()
    moved = bban + country + "00"
    number = int("".join(str(int(c, 36)) for c in moved))
    compact = country + "%02d" % (98 - number % 97) + bban
    return " ".join(compact[i:i + 4] for i in range(0, len(compact), 4))


ALNUM = string.ascii_letters + string.digits


def mixed(r, n, alphabet=ALNUM):
    while True:
        s = "".join(r.choice(alphabet) for _ in range(n))
        if (any(c.isupper() for c in s) and any(c.islower() for c in s)
                and sum(c.isdigit() for c in s) >= 3):
            return s


def key(r):
    return r.choice([
        lambda: "sk-proj-" + mixed(r, 32),
        lambda: "ghp_" + mixed(r, 36),
        lambda: "xoxb-%s-%s-%s" % (digits(r, 11), digits(r, 12), mixed(r, 24)),
        lambda: "AKIA" + "".join(r.choice(string.ascii_uppercase + string.digits) for _ in range(16)),
        lambda: "sk_live_" + mixed(r, 24),
    ])()


def b64url(data):
    return base64.urlsafe_b64encode(data).decode().rstrip("=")


def token(r):
    if r.random() < 0.5:
        payload = {"sub": digits(r, 6), "name": r.choice(FIRST), "iat": 1700000000 + r.randrange(10**6)}
        return "%s.%s.%s" % (b64url(b'{"alg":"HS256","typ":"JWT"}'),
                             b64url(json.dumps(payload).encode()), mixed(r, 43, ALNUM + "-_"))
    return mixed(r, 32)


def ip(r):
    address = r.choice([
        lambda: "10.%d.%d.%d" % (r.randrange(256), r.randrange(256), r.randrange(1, 255)),
        lambda: "192.168.%d.%d" % (r.randrange(256), r.randrange(1, 255)),
        lambda: "%d.%d.%d.%d" % (r.randrange(11, 223), r.randrange(256), r.randrange(256), r.randrange(1, 255)),
    ])()
    return address + (":%d" % r.randrange(1024, 65535) if r.random() < 0.3 else "")


def secret(r):
    return mixed(r, r.randrange(10, 16))


def date(r):
    y, m, d = r.randrange(2019, 2027), r.randrange(1, 13), r.randrange(1, 29)
    return r.choice(["%d-%02d-%02d" % (y, m, d), "%02d.%02d.%d" % (d, m, y), "%02d/%02d/%d" % (m, d, y)])


def amount(r):
    return r.choice(["EUR ", "$", ""]) + "{:,}".format(r.randrange(10, 99999)) + ".%02d" % r.randrange(100)


def order(r):
    return r.choice(["ORD-", "INV-", "#"]) + digits(r, 5)


def commit(r):
    return "".join(r.choice("0123456789abcdef") for _ in range(r.choice([7, 40])))


def name(r):
    return "%s %s" % (r.choice(FIRST).title(), r.choice(LAST).title())


def s(kind, text):
    return '<span class="s" data-kind="%s">%s</span>' % (kind, text)


# --- pages ----------------------------------------------------------------------------------

BASE_CSS = """
body { margin: 0; font-family: %(font)s; font-size: %(size)dpx; background: %(bg)s; color: %(fg)s; }
.bar { background: %(bar)s; color: %(barfg)s; padding: 14px 24px; font-size: 20px; }
.wrap { padding: 24px 40px; }
table { border-collapse: collapse; width: 100%%; }
td, th { border-bottom: 1px solid %(line)s; padding: 9px 12px; text-align: left; }
.field { border: 1px solid %(line)s; border-radius: 4px; padding: 8px 10px; margin: 4px 0 14px;
         width: 520px; background: %(fieldbg)s; }
.btn { display: inline-block; padding: 11px 20px; border-radius: 6px; margin: 8px 10px 8px 0;
       color: #fff; font-weight: 600; }
pre { font-family: "DejaVu Sans Mono", monospace; font-size: %(mono)dpx; line-height: 1.45; margin: 0; }
.card { border: 1px solid %(line)s; border-radius: 8px; padding: 16px 20px; margin: 0 0 16px; }
.cols { display: flex; gap: 40px; } .cols > div { flex: 1; }
"""

THEMES = {
    "light": dict(bg="#ffffff", fg="#1f2328", bar="#24292f", barfg="#ffffff", line="#d0d7de", fieldbg="#ffffff"),
    "dark": dict(bg="#0d1117", fg="#e6edf3", bar="#161b22", barfg="#e6edf3", line="#30363d", fieldbg="#0d1117"),
    "grey": dict(bg="#f3f3f3", fg="#333333", bar="#2b579a", barfg="#ffffff", line="#c8c8c8", fieldbg="#ffffff"),
}
FONTS = ['"DejaVu Sans", sans-serif', '"Liberation Sans", Arial, sans-serif',
         '"DejaVu Serif", serif', '"Liberation Serif", serif']
BUTTON_COLOURS = ["#0b63ce", "#1a7f37", "#cf222e", "#8250df", "#bf8700", "#e36209", "#0969da"]


def form(r):
    rows = [("Full name", name(r)), ("E-mail", s("email", email(r))), ("Phone", s("phone", phone(r))),
            ("Card number", s("card", card(r))), ("Expiry", "%02d/%02d" % (r.randrange(1, 13), r.randrange(25, 31))),
            ("IBAN", s("iban", iban(r))), ("Date of birth", date(r)), ("Customer no.", order(r))]
    fields = "".join('<div>%s</div><div class="field">%s</div>' % row for row in rows)
    buttons = ''.join('<span class="btn" style="background:%s">%s</span>' % (r.choice(BUTTON_COLOURS), t)
                      for t in ["Save", "Cancel", "Send to " + s("email", email(r))])
    return '<div class="bar">Checkout - Payment details</div><div class="wrap cols"><div>%s%s</div><div>' \
           '<div class="card">Order %s of %s<br>Total %s</div></div></div>' % (fields, buttons, order(r), date(r), amount(r))


def table(r):
    head = "<tr><th>Name</th><th>E-mail</th><th>Phone</th><th>Joined</th><th>Balance</th><th>Ref</th></tr>"
    rows = "".join("<tr><td>%s</td><td>%s</td><td>%s</td><td>%s</td><td>%s</td><td>%s</td></tr>" % (
        name(r), s("email", email(r)), s("phone", phone(r)), date(r), amount(r), order(r)) for _ in range(r.randrange(14, 20)))
    return '<div class="bar">Customers</div><div class="wrap"><table>%s%s</table></div>' % (head, rows)


def log(r):
    lines = []
    for _ in range(r.randrange(26, 34)):
        t = "%s %02d:%02d:%02d" % (date(r), r.randrange(24), r.randrange(60), r.randrange(60))
        kind = r.random()
        if kind < 0.35:
            lines.append("%s INFO  request from %s GET /api/v2/orders/%s 200 %dms" % (t, s("ip", ip(r)), digits(r, 5), r.randrange(900)))
        elif kind < 0.5:
            lines.append("%s DEBUG auth header Bearer %s" % (t, s("token", token(r))))
        elif kind < 0.62:
            lines.append("%s WARN  retry https://api.example.com/v1/sync?user=%s&amp;token=%s" % (t, r.choice(FIRST), s("secret", secret(r))))
        elif kind < 0.72:
            lines.append("%s INFO  mail sent to %s" % (t, s("email", email(r))))
        else:
            lines.append("%s INFO  build %s deployed, commit %s, %d%% done" % (t, "%d.%d.%d" % (r.randrange(9), r.randrange(20), r.randrange(50)), commit(r), r.randrange(101)))
    return '<div class="bar">Logs - api-gateway</div><div class="wrap"><pre>%s</pre></div>' % "\n".join(lines)


def terminal(r):
    user = r.choice(FIRST)
    lines = ["%s@build:~/app$ export OPENAI_API_KEY=%s" % (user, s("key", "sk-proj-" + mixed(r, 32))),
             "%s@build:~/app$ git remote set-url origin https://%s@github.com/acme/app.git" % (user, s("key", "ghp_" + mixed(r, 36))),
             "%s@build:~/app$ aws configure list" % user,
             "      Name                    Value             Type    Location",
             "access_key     %s shared-credentials-file" % s("key", "AKIA" + "".join(r.choice(string.ascii_uppercase + string.digits) for _ in range(16))),
             "    region                eu-central-1      config-file    ~/.aws/config",
             "%s@build:~/app$ ssh deploy@%s" % (user, s("ip", ip(r).split(":")[0])),
             "Last login: %s from %s" % (date(r), s("ip", ip(r).split(":")[0])),
             "deploy@prod:~$ cat .env",
             "DATABASE_URL=postgres://app:%s@db.internal:5432/app" % s("secret", secret(r)),
             "DB_PASSWORD=%s" % s("secret", secret(r)),
             "SLACK_TOKEN=%s" % s("key", "xoxb-%s-%s-%s" % (digits(r, 11), digits(r, 12), mixed(r, 24))),
             "STRIPE_KEY=%s" % s("key", "sk_live_" + mixed(r, 24)),
             "deploy@prod:~$ uptime",
             " %02d:%02d:%02d up %d days, load average: 0.%02d, 0.%02d" % (r.randrange(24), r.randrange(60), r.randrange(60), r.randrange(300), r.randrange(99), r.randrange(99)),
             "deploy@prod:~$ "]
    return '<div class="wrap"><pre>%s</pre></div>' % "\n".join(lines)


def mail(r):
    body = ("Hello %s,<br><br>please transfer the deposit of %s to IBAN %s by %s. "
            "If anything is unclear, call me at %s or write to %s.<br><br>Your access to the portal: "
            "user %s, password: %s<br><br>Best regards<br>%s") % (
        r.choice(FIRST).title(), amount(r), s("iban", iban(r)), date(r), s("phone", phone(r)), s("email", email(r)),
        r.choice(FIRST), s("secret", secret(r)), name(r))
    inbox = "".join('<div class="card">%s<br><small>%s - %s</small></div>' % (s("email", email(r)), date(r), r.choice(["Invoice", "Meeting", "Re: contract", "Your order"])) for _ in range(5))
    return ('<div class="bar">Mail</div><div class="wrap cols"><div style="flex:0.6">%s</div><div>'
            '<div>From: %s</div><div>To: %s</div><div>Date: %s</div><hr><p>%s</p></div></div>') % (
        inbox, s("email", email(r)), s("email", email(r)), date(r), body)


def settings(r):
    cards = "".join('<div class="card"><b>%s</b><pre>%s</pre><small>created %s, last used %s</small></div>' % (
        title, s(kind, value), date(r), date(r))
        for title, kind, value in [("Production API key", "key", key(r)), ("Webhook signing secret", "token", mixed(r, 32)),
                                   ("Session token", "token", token(r)), ("Deploy key", "key", key(r))])
    return ('<div class="bar">Settings - API access</div><div class="wrap cols"><div>%s</div><div>'
            '<div class="card">Callback URL<pre>https://hooks.example.com/in?id=%s&amp;api_key=%s</pre></div>'
            '<div class="card">Allowed address %s<br>Account owner %s<br>Support %s</div></div></div>') % (
        cards, digits(r, 4), s("secret", secret(r)), s("ip", ip(r)), s("email", email(r)), s("phone", phone(r)))


def buttons(r):
    items = [("email", email), ("phone", phone), ("email", email), ("phone", phone), ("ip", lambda r: ip(r).split(":")[0])]
    rows = []
    for kind, make in items:
        colour = r.choice(BUTTON_COLOURS)
        label = {"email": "Write to ", "phone": "Call ", "ip": "Connect "}[kind]
        rows.append('<span class="btn" style="background:%s">%s%s</span>' % (colour, label, s(kind, make(r))))
    plain = "".join('<span class="btn" style="background:%s">%s</span>' % (r.choice(BUTTON_COLOURS), t) for t in ["Continue", "Pay %s" % amount(r), "Back", "Order %s" % order(r)])
    return ('<div class="bar">Support</div><div class="wrap"><p>Need help? Pick a channel:</p>%s<br>%s'
            '<p>Opening hours until %s. Your ticket %s.</p></div>') % ("<br>".join(rows), plain, date(r), order(r))


TEMPLATES = [("form", form), ("table", table), ("log", log), ("terminal", terminal), ("mail", mail),
             ("settings", settings), ("buttons", buttons)]


def page(r, body, theme, font, size):
    colours = dict(THEMES[theme], font=font, size=size, mono=size - 1)
    if body is terminal:
        colours.update(bg=r.choice(["#000000", "#1e1e1e", "#300a24"]), fg=r.choice(["#e5e5e5", "#33ff66", "#ffffff"]))
    return "<!doctype html><html><head><meta charset='utf-8'><style>%s</style></head><body>%s</body></html>" % (
        BASE_CSS % colours, body(r))


# --- the browser ----------------------------------------------------------------------------

BOXES = """return Array.from(document.querySelectorAll('.s')).map(e => {
  const b = e.getBoundingClientRect();
  return {kind: e.dataset.kind, text: e.textContent,
          box: [Math.floor(b.left), Math.floor(b.top), Math.ceil(b.right) - Math.floor(b.left),
                Math.ceil(b.bottom) - Math.floor(b.top)]};
}).filter(i => i.box[2] > 0 && i.box[1] + i.box[3] <= innerHeight && i.box[0] + i.box[2] <= innerWidth);"""


def render_all(shots, out_dir):
    work = tempfile.mkdtemp(prefix="clickory-redact-shots-")
    driver = subprocess.Popen([CHROMEDRIVER, "--port=%d" % free_port()], stdout=subprocess.PIPE,
                              stderr=subprocess.DEVNULL, text=True)
    port = int(driver.args[1].split("=")[1])
    try:
        for line in driver.stdout:
            if "started successfully" in line:
                break
        options = {"binary": CHROMIUM, "args": [
            "--headless=new", "--no-sandbox", "--disable-gpu", "--no-first-run", "--hide-scrollbars",
            "--force-device-scale-factor=1", "--window-size=%d,%d" % (WIDTH, HEIGHT),
            "--user-data-dir=" + os.path.join(work, "profile")]}
        session = webdriver(port, "POST", "/session", {"capabilities": {"alwaysMatch": {"goog:chromeOptions": options}}})["sessionId"]
        try:
            # The window's own frame would take from the page; the page gets the whole screen.
            webdriver(port, "POST", "/session/%s/goog/cdp/execute" % session, {
                "cmd": "Emulation.setDeviceMetricsOverride",
                "params": {"width": WIDTH, "height": HEIGHT, "deviceScaleFactor": 1, "mobile": False}})
            for shot_name, html in shots:
                path = os.path.join(work, shot_name + ".html")
                with open(path, "w") as f:
                    f.write(html)
                webdriver(port, "POST", "/session/%s/url" % session, {"url": "file://" + path})
                items = webdriver(port, "POST", "/session/%s/execute/sync" % session, {"script": BOXES, "args": []})
                png = base64.b64decode(webdriver(port, "GET", "/session/%s/screenshot" % session))
                with open(os.path.join(out_dir, shot_name + ".png"), "wb") as f:
                    f.write(png)
                with open(os.path.join(out_dir, shot_name + ".json"), "w") as f:
                    json.dump({"items": items}, f, indent=1)
        finally:
            webdriver(port, "DELETE", "/session/%s" % session)
    finally:
        driver.terminate()
        driver.wait(timeout=30)
        shutil.rmtree(work, ignore_errors=True)


def main(out_dir):
    os.makedirs(out_dir, exist_ok=True)
    r = random.Random(38)
    shots = []
    variants = [("light", 0, 15), ("dark", 1, 15), ("grey", 2, 16), ("light", 3, 14)]
    for index in range(28):
        template_name, body = TEMPLATES[index % len(TEMPLATES)]
        theme, font, size = variants[(index // len(TEMPLATES)) % len(variants)]
        shots.append(("shot_%02d_%s_%s" % (index, template_name, theme), page(r, body, theme, FONTS[font], size)))
    render_all(shots, out_dir)
    print("%d shots in %s" % (len(shots), out_dir))


if __name__ == "__main__":
    main(sys.argv[1])
