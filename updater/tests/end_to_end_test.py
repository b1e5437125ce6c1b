#!/usr/bin/python3
"""The update checker end to end on a virtual X display.

Starts Xvfb, a loopback HTTP server that stands in for the maker's site (the
program reaches it through http_proxy) and a stand-in xdg-open on PATH; runs
`updater`, compares a screenshot of its window with the layer's own rendering
(updater-snapshot), clicks the connect button with xdotool, checks the message
box and answers it.  It waits for what the program shows (its window mapped
and drawn, a button pushed in, the box with its icon, the box gone) rather
than for a time, and presses again where a press changed nothing, so a busy
machine only makes it slower.  Skips itself (exit 77) where Xvfb, xdotool or xwd is
missing.  With UPDATER_SCREENSHOT_DIR set, the screenshots are kept there.

usage: end_to_end_test.py UPDATER UPDATER_SNAPSHOT
"""
import http.server
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import threading
import time

SKIP = 77
PATIENCE = 120     # seconds: how long to wait for what the program shows, under any load
PRESS_SHOWS = 10   # seconds a held press may take to show before it is tried again
SCREEN = (1024, 768)
FRAME, CAPTION = 3, 19           # the layer's frame and caption heights
MAIN_TITLE = "Lumivane　自動更新"
BOX_TITLE = "Lumivane更新確認"
BUTTON_WIDTH, BUTTON_HEIGHT, BUTTON_GAP, BOX_MARGIN = 75, 23, 6, 12


class Site(http.server.BaseHTTPRequestHandler):
    """Answers every request (made through it as a proxy) with the check file."""
    body = b"111"
    requests = []

    def do_GET(self):
        Site.requests.append((self.path, dict(self.headers)))
        self.send_response(200)
        self.send_header("Content-Length", str(len(Site.body)))
        self.end_headers()
        self.wfile.write(Site.body)

    def log_message(self, *args):
        pass


def start_x():
    read_end, write_end = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0",
                               "%dx%dx24" % SCREEN, "-nolisten", "tcp"],
                              pass_fds=(write_end,), stderr=subprocess.DEVNULL)
    os.close(write_end)
    number = b""
    while not number.endswith(b"\n"):
        chunk = os.read(read_end, 16)
        if not chunk:
            raise RuntimeError("Xvfb did not start")
        number += chunk
    os.close(read_end)
    return server, ":" + number.decode().strip()


def xdotool(env, *args):
    done = subprocess.run(["xdotool", *args], env=env, capture_output=True, timeout=PATIENCE)
    return done.stdout.decode("utf-8", "replace")


def wait_for(condition, timeout=PATIENCE, step=0.1):
    """The first true value of condition() within timeout seconds (else its last
    value).  The test waits for what the program shows, never for a time alone;
    the time-out only ends the wait for a program that never shows it."""
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value or time.monotonic() >= deadline:
            return value
        time.sleep(step)


def window_place(env, title):
    """The place of the mapped window with exactly this title, or None (xdotool's
    own name search does not match non-ASCII titles)."""
    for wid in xdotool(env, "search", "--onlyvisible", "--name", "Lumivane").split():
        if xdotool(env, "getwindowname", wid).rstrip("\n") == title:
            geometry = dict(line.split("=", 1) for line in
                            xdotool(env, "getwindowgeometry", "--shell", wid).split() if "=" in line)
            if all(key in geometry for key in ("X", "Y", "WIDTH", "HEIGHT")):
                return {key: int(geometry[key]) for key in ("X", "Y", "WIDTH", "HEIGHT")}
    return None


def find_window(env, title):
    place = wait_for(lambda: window_place(env, title))
    if not place:
        raise RuntimeError("no window titled " + title)
    return place


def screenshot(env, place=None):
    """The screen, or the part of it at place, as rows of (r, g, b), read from
    xwd's dump of the whole screen."""
    data = subprocess.run(["xwd", "-root", "-silent"], env=env, capture_output=True, timeout=PATIENCE).stdout
    order = ">" if struct.unpack(">I", data[:4])[0] < 0x10000 else "<"
    fields = struct.unpack(order + "25I", data[:100])
    header_size, width, height = fields[0], fields[4], fields[5]
    byte_order, bits_per_pixel, bytes_per_line, ncolors = fields[7], fields[11], fields[12], fields[19]
    step = bits_per_pixel // 8   # Xvfb's 24-bit screens may pack pixels in 3 bytes
    if step not in (3, 4) or bytes_per_line < width * step:
        raise RuntimeError("unexpected screen format")
    place = place or {"X": 0, "Y": 0, "WIDTH": width, "HEIGHT": height}
    start = header_size + ncolors * 12
    rows = []
    for y in range(max(0, place["Y"]), min(height, place["Y"] + place["HEIGHT"])):
        at = start + y * bytes_per_line
        line = data[at + place["X"] * step: at + min(width, place["X"] + place["WIDTH"]) * step]
        if byte_order == 0:   # least significant byte first: blue, green, red
            rows.append([(line[i + 2], line[i + 1], line[i]) for i in range(0, len(line), step)])
        else:
            rows.append([tuple(line[i + step - 3:i + step]) for i in range(0, len(line), step)])
    return rows


def showing(env, place, test):
    """Waits until the picture at place passes test; the last picture taken."""
    shots = []

    def look():
        shots.append(screenshot(env, place))
        return test(shots[-1])
    wait_for(look)
    return shots[-1]


def button_place(centre, width, height):
    return {"X": centre[0] - width // 2, "Y": centre[1] - height // 2, "WIDTH": width, "HEIGHT": height}


def click(env, button, taken):
    """Clicks the button at place `button` until taken() says the program acted
    on it.  The press is held until the button shows pushed in, so a press the
    program takes late is not released early; a press that shows nothing is
    released and, unless the program then takes the click after all, tried
    again."""
    x, y = button["X"] + button["WIDTH"] // 2, button["Y"] + button["HEIGHT"] // 2
    deadline = time.monotonic() + PATIENCE
    while time.monotonic() < deadline:
        up = screenshot(env, button)
        xdotool(env, "mousemove", str(x), str(y))
        xdotool(env, "mousedown", "1")
        pressed = wait_for(lambda: screenshot(env, button) != up, PRESS_SHOWS)
        xdotool(env, "mouseup", "1")
        if wait_for(taken, PATIENCE if pressed else PRESS_SHOWS):
            return True
        print("the click at (%d, %d) changed nothing; clicking again" % (x, y))
    raise RuntimeError("the program never took the click at (%d, %d)" % (x, y))


def save_png(rows, name):
    folder = os.environ.get("UPDATER_SCREENSHOT_DIR")
    if not folder:
        return
    from PIL import Image
    image = Image.new("RGB", (len(rows[0]), len(rows)))
    image.putdata([pixel for row in rows for pixel in row])
    image.save(os.path.join(folder, name))


def read_ppm(path):
    with open(path, "rb") as f:
        data = f.read()
    parts = data.split(maxsplit=4)
    width, height = int(parts[1]), int(parts[2])
    pixels = parts[4] if len(parts[4]) == width * height * 3 else data[-width * height * 3:]
    return [[tuple(pixels[(y * width + x) * 3:(y * width + x) * 3 + 3]) for x in range(width)]
            for y in range(height)]


def box_button_centre(box, index, count):
    client_width = box["WIDTH"] - 2 * FRAME
    client_height = box["HEIGHT"] - 2 * FRAME - CAPTION
    row = count * (BUTTON_WIDTH + BUTTON_GAP) - BUTTON_GAP
    x = (client_width - row) // 2 + index * (BUTTON_WIDTH + BUTTON_GAP) + BUTTON_WIDTH // 2
    y = client_height - BOX_MARGIN - BUTTON_HEIGHT // 2
    return box["X"] + FRAME + x, box["Y"] + FRAME + CAPTION + y


def icon_of(box_picture):
    return [row[FRAME + 12:FRAME + 44] for row in box_picture[FRAME + CAPTION + 12:FRAME + CAPTION + 44]]


def press_key(env, key, taken):
    """Presses key until taken() says the program acted on it."""
    deadline = time.monotonic() + PATIENCE
    while time.monotonic() < deadline:
        xdotool(env, "key", key)
        if wait_for(taken, PRESS_SHOWS):
            return True
        print("the key %s changed nothing; pressing it again" % key)
    raise RuntimeError("the program never took the key " + key)


class Run:
    """One run of the program with the check file holding `body`, from its start
    until its main window is mapped and shows `looks` (drawn, so the program runs
    its message loop and takes input)."""

    running = []

    def __init__(self, env, body, updater, looks):
        Site.body = body
        Site.requests.clear()
        self.env = env
        self.errors = tempfile.TemporaryFile()
        self.process = subprocess.Popen([updater], env=env, stderr=self.errors)
        Run.running.append(self.process)
        self.main = find_window(env, MAIN_TITLE)
        self.shot = showing(env, self.main, lambda rows: rows == looks)

    def box_place(self):
        return window_place(self.env, BOX_TITLE)

    def box_closed(self):
        return self.process.poll() is not None or not self.box_place()

    def click_connect(self):
        """Clicks the connect button; the message box and its picture, once it
        shows its icon."""
        button = {"X": self.main["X"] + FRAME + 110, "Y": self.main["Y"] + FRAME + CAPTION + 140,
                  "WIDTH": 100, "HEIGHT": 25}
        click(self.env, button, lambda: Site.requests or self.box_place())
        box = find_window(self.env, BOX_TITLE)
        return box, showing(self.env, box, lambda rows: count(icon_of(rows), is_blue) > 300)

    def answer(self, box, index, buttons):
        """Clicks button `index` of the box's row of `buttons`."""
        centre = box_button_centre(box, index, buttons)
        click(self.env, button_place(centre, BUTTON_WIDTH, BUTTON_HEIGHT), self.box_closed)

    def finish(self):
        code = self.process.wait(timeout=PATIENCE)
        if code != 0:
            self.errors.seek(0)
            print("updater exited with %d:\n%s" % (code, self.errors.read().decode("utf-8", "replace")))
        return code


def check(condition, message, failures):
    print(("ok: " if condition else "FAILED: ") + message)
    if not condition:
        failures.append(message)


def count(rows, test):
    return sum(1 for row in rows for pixel in row if test(pixel))


def is_blue(p):
    return p[2] > 150 and p[0] < 120


def main():
    if len(sys.argv) != 3:
        print(__doc__)
        return 2
    updater, snapshot = sys.argv[1], sys.argv[2]
    missing = [tool for tool in ("Xvfb", "xdotool", "xwd") if shutil.which(tool) is None]
    if missing:
        print("skipped: %s not installed" % ", ".join(missing))
        return SKIP
    failures = []
    scratch = tempfile.mkdtemp(prefix="updater-e2e-")
    site = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Site)
    threading.Thread(target=site.serve_forever, daemon=True).start()
    xserver, display = start_x()
    try:
        env = scenario_environment(scratch, display, site.server_address[1])
        reference = os.path.join(scratch, "reference.ppm")
        offscreen = dict(env, SDL_VIDEODRIVER="offscreen", DISPLAY="")
        subprocess.run([snapshot, reference], env=offscreen, check=True, timeout=PATIENCE)
        looks = run_update_yes(env, updater, read_ppm(reference), scratch, failures)
        run_update_no(env, updater, looks, scratch, failures)
        run_no_update(env, updater, looks, scratch, failures)
    finally:
        for process in Run.running:
            if process.poll() is None:
                process.kill()
                process.wait()
        site.shutdown()
        xserver.terminate()
        xserver.wait(timeout=10)
        shutil.rmtree(scratch, ignore_errors=True)
    print("%d passed, %d failed" % (9 - len(failures) if len(failures) < 9 else 0, len(failures)))
    return 1 if failures else 0


def scenario_environment(scratch, display, port):
    bin_dir = os.path.join(scratch, "bin")
    os.mkdir(bin_dir)
    opener = os.path.join(bin_dir, "xdg-open")
    with open(opener, "w") as f:
        f.write("#!/bin/sh\nprintf '%%s\\n' \"$@\" >> '%s/opened.txt'\n" % scratch)
    os.chmod(opener, 0o755)
    env = {k: v for k, v in os.environ.items() if not k.lower().endswith("_proxy")}
    env.update(DISPLAY=display, http_proxy="http://127.0.0.1:%d" % port,
               PATH=bin_dir + os.pathsep + os.environ.get("PATH", "/usr/bin:/bin"))
    env.pop("SDL_VIDEODRIVER", None)
    # Under LeakSanitizer, the one leak of libdbus (started by SDL on X11) is
    # not the program's.
    suppressions = os.path.join(os.path.dirname(os.path.abspath(__file__)), "lsan_suppressions.txt")
    env["LSAN_OPTIONS"] = ":".join(filter(None, [os.environ.get("LSAN_OPTIONS"), "suppressions=" + suppressions]))
    return env


def opened(scratch):
    path = os.path.join(scratch, "opened.txt")
    if not os.path.exists(path):
        return ""
    with open(path) as f:
        return f.read()


def run_update_yes(env, updater, reference, scratch, failures):
    run = Run(env, b"111", updater, reference)
    main = run.main
    check(main["WIDTH"] == 320 and main["HEIGHT"] == 240, "main window is 320 x 240", failures)
    check((main["X"], main["Y"]) == ((SCREEN[0] - 320) // 2, (SCREEN[1] - 240) // 2),
          "main window is centred on the desktop", failures)
    save_png(run.shot, "updater-main.png")
    check(run.shot == reference, "the screen shows the window exactly as the layer renders it", failures)
    box, picture = run.click_connect()
    save_png(picture, "updater-update.png")
    check(count(icon_of(picture), is_blue) > 300, "the update question shows the question icon", failures)
    run.answer(box, 0, 2)
    check(run.finish() == 0, "answering Yes ends the program with 0", failures)
    check(Site.requests and Site.requests[0][0] == "http://lumivane.example/Software/Lumivane/check.dat",
          "the check file was asked for through the proxy", failures)
    check(opened(scratch) == "http://lumivane.example/\n", "Yes opens the download page", failures)
    return run.shot


def run_update_no(env, updater, looks, scratch, failures):
    os.remove(os.path.join(scratch, "opened.txt"))
    run = Run(env, b" 120", updater, looks)
    box, _ = run.click_connect()
    run.answer(box, 1, 2)
    check(run.finish() == 0 and opened(scratch) == "", "No closes the program and opens nothing", failures)


def run_no_update(env, updater, looks, scratch, failures):
    run = Run(env, b"110", updater, looks)
    box, picture = run.click_connect()
    save_png(picture, "updater-no-update.png")
    x, y = box_button_centre(box, 0, 1)
    xdotool(env, "mousemove", str(x), str(y))
    press_key(env, "Return", run.box_closed)
    check(run.finish() == 0 and opened(scratch) == "", "the no-update box closes with Enter", failures)


if __name__ == "__main__":
    sys.exit(main())
