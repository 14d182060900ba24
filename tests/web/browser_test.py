#!/usr/bin/env python3
"""The web page in headless Chromium, driven through its DevTools protocol.

Serves build/web from 127.0.0.1, opens the page with the recorded journey (?replay=journey),
starts it with a click as a player would, and checks that the journey plays to the closing text
with the narration in the console (the same lines as the desktop program's headless run of it),
that sound runs through web audio after the click, that the console shows no error, and that
after a reload the save in the browser's storage holds progress 100. Also: a page out of sight
saves, a finger on the on-screen stick walks the seed, a second tab does not start, a browser
set to Chinese gets the game in Chinese, and a page without WebGL or without storage says so.
Writes screenshots of the start cover, the journey's first narration, the closing text, the
title, the game scene and a frame in Chinese, and prints frame times of the title and the game
scene.

    tests/web/browser_test.py [--web-dir build/web] [--desktop build/rel/seedling] [--out DIR]

Python's standard library only: the WebSocket client below speaks just what DevTools needs.
"""

import argparse
import base64
import functools
import http.server
import json
import os
import shutil
import socket
import struct
import subprocess
import sys
import tempfile
import threading
import time
import urllib.request

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


class WebSocket:
    """A client WebSocket over a plain socket: text frames, masked as a client must."""

    def __init__(self, url):
        assert url.startswith("ws://")
        hostport, _, path = url[5:].partition("/")
        host, _, port = hostport.partition(":")
        self.sock = socket.create_connection((host, int(port)), timeout=60)
        key = base64.b64encode(os.urandom(16)).decode()
        self.sock.sendall(
            (
                f"GET /{path} HTTP/1.1\r\nHost: {hostport}\r\nUpgrade: websocket\r\n"
                f"Connection: Upgrade\r\nSec-WebSocket-Key: {key}\r\nSec-WebSocket-Version: 13\r\n\r\n"
            ).encode()
        )
        head = b""
        while b"\r\n\r\n" not in head:
            chunk = self.sock.recv(4096)
            if not chunk:
                raise ConnectionError("DevTools closed the connection during the handshake")
            head += chunk
        status, _, rest = head.partition(b"\r\n\r\n")
        if b" 101 " not in status.split(b"\r\n")[0]:
            raise ConnectionError("DevTools refused the WebSocket: " + status.decode(errors="replace"))
        self.buf = rest

    def send(self, text):
        data = text.encode()
        mask = os.urandom(4)
        n = len(data)
        if n < 126:
            header = struct.pack("!BB", 0x81, 0x80 | n)
        elif n < 65536:
            header = struct.pack("!BBH", 0x81, 0x80 | 126, n)
        else:
            header = struct.pack("!BBQ", 0x81, 0x80 | 127, n)
        masked = bytes(b ^ mask[i % 4] for i, b in enumerate(data))
        self.sock.sendall(header + mask + masked)

    def _read(self, n):
        while len(self.buf) < n:
            chunk = self.sock.recv(1 << 20)
            if not chunk:
                raise ConnectionError("DevTools closed the connection")
            self.buf += chunk
        out, self.buf = self.buf[:n], self.buf[n:]
        return out

    def recv(self):
        message = b""
        while True:
            b0, b1 = self._read(2)
            n = b1 & 0x7F
            if n == 126:
                (n,) = struct.unpack("!H", self._read(2))
            elif n == 127:
                (n,) = struct.unpack("!Q", self._read(8))
            payload = self._read(n)
            opcode = b0 & 0x0F
            if opcode == 8:
                raise ConnectionError("DevTools closed the WebSocket")
            if opcode in (0, 1, 2):
                message += payload
                if b0 & 0x80:
                    return message.decode()


class DevTools:
    """One page's DevTools session: commands, and the events gathered while waiting."""

    def __init__(self, ws_url):
        self.ws = WebSocket(ws_url)
        self.next_id = 1
        self.console = []  # (type, text)
        self.exceptions = []
        self.log_errors = []

    def _event(self, msg):
        method = msg.get("method")
        p = msg.get("params", {})
        if method == "Runtime.consoleAPICalled":
            text = " ".join(str(a.get("value", a.get("description", ""))) for a in p.get("args", []))
            self.console.append((p.get("type"), text))
        elif method == "Runtime.exceptionThrown":
            d = p.get("exceptionDetails", {})
            self.exceptions.append(d.get("exception", {}).get("description") or d.get("text"))
        elif method == "Log.entryAdded":
            e = p.get("entry", {})
            if e.get("level") == "error":
                self.log_errors.append(f"{e.get('source')}: {e.get('text')} {e.get('url', '')}")

    def call(self, method, **params):
        mid = self.next_id
        self.next_id += 1
        self.ws.send(json.dumps({"id": mid, "method": method, "params": params}))
        while True:
            msg = json.loads(self.ws.recv())
            if msg.get("id") == mid:
                if "error" in msg:
                    raise RuntimeError(f"{method}: {msg['error']}")
                return msg.get("result", {})
            self._event(msg)

    def evaluate(self, expression, await_promise=False):
        r = self.call("Runtime.evaluate", expression=expression, returnByValue=True, awaitPromise=await_promise)
        if "exceptionDetails" in r:
            raise RuntimeError(f"{expression[:60]}...: {r['exceptionDetails']}")
        return r.get("result", {}).get("value")

    def until(self, predicate, timeout):
        """Polls `predicate()` (gathering events) until it is true; False after `timeout` s."""
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            if predicate():
                return True
            time.sleep(0.25)
            self.call("Runtime.evaluate", expression="0")  # lets the events in
        return False

    def wait_for(self, what, predicate, timeout):
        """As `until`, failing the test at the timeout."""
        if self.until(predicate, timeout):
            return
        for kind, text in self.console[-30:]:
            print(f"      console {kind}: {text}")
        for text in self.exceptions + self.log_errors:
            print(f"      error: {text}")
        raise AssertionError(f"timed out after {timeout} s waiting for {what}")

    def poll(self, value, done, timeout):
        """`value()` once `done` holds for it, or as it is when `timeout` s have passed."""
        end = time.monotonic() + timeout
        v = value()
        while not done(v) and time.monotonic() < end:
            time.sleep(0.25)
            v = value()
        return v

    def screenshot(self, path):
        data = self.call("Page.captureScreenshot", format="png")["data"]
        with open(path, "wb") as f:
            f.write(base64.b64decode(data))

    def click(self, x, y):
        for kind in ("mousePressed", "mouseReleased"):
            self.call("Input.dispatchMouseEvent", type=kind, x=x, y=y, button="left", clickCount=1)

    def touch(self, kind, x=None, y=None):
        points = [] if kind == "touchEnd" else [{"x": x, "y": y, "id": 1}]
        self.call("Input.dispatchTouchEvent", type=kind, touchPoints=points)

    def narration(self):
        prefix = "[info] narration: "
        return [t[len(prefix):] for _, t in self.console if t.startswith(prefix)]


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map, ".wasm": "application/wasm",
                      ".data": "application/octet-stream", ".js": "text/javascript"}

    def log_message(self, *args):
        pass


def serve(directory):
    handler = functools.partial(QuietHandler, directory=directory)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


def start_chromium(profile, width, height):
    exe = shutil.which("chromium") or shutil.which("chromium-browser")
    if not exe:
        raise SystemExit("browser test: no chromium")
    args = [exe, "--headless=new", "--remote-debugging-address=127.0.0.1", "--remote-debugging-port=0",
            f"--user-data-dir={profile}", f"--window-size={width},{height}", "--no-first-run",
            "--no-default-browser-check", "--disable-background-networking", "--disable-component-update",
            "--disable-sync", "--use-angle=swiftshader", "--enable-unsafe-swiftshader", "--mute-audio",
            "--disable-background-timer-throttling", "--disable-renderer-backgrounding",
            # Animation frames as fast as the page draws them, not on a display's clock (headless
            # WebGL would hold them to 30 a second): the journey's frames are fixed steps, and
            # the frame times show what a frame costs.
            "--disable-frame-rate-limit", "--disable-gpu-vsync", "about:blank"]
    if os.geteuid() == 0:
        args.insert(1, "--no-sandbox")  # Chromium's sandbox refuses to run as root
    proc = subprocess.Popen(args, stdout=subprocess.DEVNULL, stderr=open(os.path.join(profile, "chromium.log"), "w"))
    port_file = os.path.join(profile, "DevToolsActivePort")
    end = time.monotonic() + 30
    while not os.path.exists(port_file) or not open(port_file).read().strip():
        if proc.poll() is not None or time.monotonic() > end:
            raise SystemExit("browser test: chromium did not start (see " + port_file + ")")
        time.sleep(0.1)
    port = int(open(port_file).read().split()[0])
    pages = json.load(urllib.request.urlopen(f"http://127.0.0.1:{port}/json/list"))
    page = next(p for p in pages if p.get("type") == "page")
    return proc, port, page["webSocketDebuggerUrl"]


def open_page(browser, port, url, context=None, user_agent=None, before_load=None):
    """A new tab (in `context`, a browser context id, or the default one) showing `url`.
    `user_agent` = (agent, accept-language) poses as another browser; `before_load` is a
    script run in the page before its own."""
    params = {"url": "about:blank"}
    if context:
        params["browserContextId"] = context
    target = browser.call("Target.createTarget", **params)["targetId"]
    page = DevTools(f"ws://127.0.0.1:{port}/devtools/page/{target}")
    page.target = target
    for domain in ("Page", "Runtime", "Log"):
        page.call(f"{domain}.enable")
    page.call("Emulation.setDeviceMetricsOverride", width=1334, height=750, deviceScaleFactor=1, mobile=False)
    if user_agent:
        page.call("Emulation.setUserAgentOverride", userAgent=user_agent[0], acceptLanguage=user_agent[1])
    if before_load:
        page.call("Page.addScriptToEvaluateOnNewDocument", source=before_load)
    page.call("Page.navigate", url=url)
    return page


def close_page(browser, page):
    browser.call("Target.closeTarget", targetId=page.target)


# Over the given milliseconds: the intervals between the browser's animation frames, and the game's own step in
# each (its WebAssembly and the drawing calls it makes; the page's main loop calls the hooks).
FRAME_TIMES_JS = """
new Promise((resolve) => {
  const times = [], steps = [];
  let last = performance.now(), began = 0;
  const end = last + %d;
  Module.preMainLoop = () => { began = performance.now(); };
  Module.postMainLoop = () => { steps.push(performance.now() - began); };
  function summary(list) {
    list.sort((a, b) => a - b);
    return {frames: list.length, mean: list.reduce((a, b) => a + b, 0) / list.length,
            p50: list[Math.floor(list.length * 0.5)], p95: list[Math.floor(list.length * 0.95)],
            max: list[list.length - 1]};
  }
  function tick(now) {
    times.push(now - last);
    last = now;
    if (now < end) requestAnimationFrame(tick);
    else {
      delete Module.preMainLoop;
      delete Module.postMainLoop;
      resolve({interval: summary(times), step: summary(steps)});
    }
  }
  requestAnimationFrame(tick);
})
"""


# What a browser does when its tab is put away or brought back.
VISIBILITY_JS = """
Object.defineProperty(document, 'hidden', { value: %s, configurable: true });
document.dispatchEvent(new Event('visibilitychange'));
0
"""


def desktop_narration(program):
    with tempfile.TemporaryDirectory() as data:
        r = subprocess.run([program, "--headless", "--replay", os.path.join(ROOT, "assets/journey/journey.replay"),
                            "--data-dir", data, "--language", "en"], capture_output=True, text=True, timeout=600)
    prefix = "[info] narration: "
    return [l[len(prefix):] for l in (r.stdout + r.stderr).splitlines() if l.startswith(prefix)]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--web-dir", default=os.path.join(ROOT, "build/web"))
    ap.add_argument("--desktop", default=os.path.join(ROOT, "build/release/seedling"),
                    help="the desktop program, whose headless journey the page's narration must match")
    ap.add_argument("--out", default=None, help="where screenshots go (default: WEB_DIR/browser-test)")
    ap.add_argument("--timeout", type=float, default=900, help="seconds for the journey")
    opts = ap.parse_args()
    out = opts.out or os.path.join(opts.web_dir, "browser-test")
    os.makedirs(out, exist_ok=True)
    failures = []
    checks = 0

    def check(ok, what):
        nonlocal checks
        checks += 1
        print(("ok    " if ok else "FAIL  ") + what, flush=True)
        if not ok:
            failures.append(what)

    server = serve(opts.web_dir)
    base = f"http://127.0.0.1:{server.server_address[1]}/seedling.html"
    profile = tempfile.mkdtemp(prefix="seedling-chromium-")
    proc = None
    try:
        proc, port, ws_url = start_chromium(profile, 1334, 750)
        dt = DevTools(ws_url)
        browser = DevTools(json.load(urllib.request.urlopen(f"http://127.0.0.1:{port}/json/version"))
                           ["webSocketDebuggerUrl"])
        for domain in ("Page", "Runtime", "Log"):
            dt.call(f"{domain}.enable")
        dt.call("Emulation.setDeviceMetricsOverride", width=1334, height=750, deviceScaleFactor=1, mobile=False)

        # The journey, from empty storage: a click starts it, as a player's would.
        t0 = time.monotonic()
        dt.call("Page.navigate", url=base + "?replay=journey&lang=en")
        message = "document.getElementById('message') && document.getElementById('message').textContent"
        dt.wait_for("the start cover", lambda: dt.evaluate(message) == "click or tap to start", 120)
        print(f"      page loaded in {time.monotonic() - t0:.1f} s", flush=True)
        dt.screenshot(os.path.join(out, "cover.png"))
        dt.click(667, 375)
        dt.wait_for("the game to start", lambda: any("data directory" in t for _, t in dt.console), 30)
        audio = "Module.SDL2 && Module.SDL2.audioContext && Module.SDL2.audioContext.state"
        state = dt.poll(lambda: dt.evaluate(audio), lambda v: v == "running", 30)
        check(state == "running", f"sound runs through web audio after the click (audio context: {state})")
        dt.wait_for("the first narration", lambda: dt.narration(), 120)
        dt.screenshot(os.path.join(out, "journey.png"))
        t1 = time.monotonic()
        want = desktop_narration(opts.desktop)
        if not want:
            raise SystemExit(f"browser test: {opts.desktop} told no narration of the journey")
        closing = want[-1]

        def at_end():
            shown = dt.narration()
            return closing in shown

        dt.wait_for("the closing text", at_end, opts.timeout)
        time.sleep(2)  # the save after the closing text
        dt.call("Runtime.evaluate", expression="0")
        print(f"      journey played in {time.monotonic() - t1:.1f} s", flush=True)
        dt.screenshot(os.path.join(out, "closing.png"))
        shown = dt.narration()
        check(len(shown) > 0, f"narration lines in the console ({len(shown)})")
        check(shown == want, f"the narration is the desktop's ({len(want)} lines), ending in {closing!r}")
        if shown != want:
            for i, (a, b) in enumerate(zip(shown, want)):
                if a != b:
                    print(f"      first difference at line {i}: page {a!r}, desktop {b!r}")
                    break
        errors = [t for k, t in dt.console if k == "error"] + dt.exceptions + dt.log_errors
        check(not errors, "no errors in the console" + ("" if not errors else ": " + "; ".join(errors[:5])))
        synced = any(t == "storage: saved" for _, t in dt.console)
        check(synced, "the data directory was copied to the browser's storage")

        # The page goes out of sight (another tab, a locked phone): the game takes the pause,
        # saves, and the save is copied to the browser's storage.
        seen = len(dt.console)
        dt.evaluate(VISIBILITY_JS % "true")

        def saved_and_kept():
            new = [t for _, t in dt.console[seen:]]
            pause = "[info] saved on the pause step"
            return pause in new and "storage: saved" in new[new.index(pause):]

        check(dt.until(saved_and_kept, 20), "a page out of sight saves the game and copies it to the browser's storage")
        dt.evaluate(VISIBILITY_JS % "false")

        # A reload: the save comes back from the browser's storage; the title shows.
        dt.console.clear()
        dt.call("Page.navigate", url=base + "?lang=en")
        dt.wait_for("the start cover again", lambda: dt.evaluate(message) == "click or tap to start", 120)
        save = dt.evaluate("(() => { try { return JSON.parse(FS.readFile('/data/saveload.json', {encoding: 'utf8'})); }"
                           " catch (e) { return String(e); } })()")
        progress = save.get("progress") if isinstance(save, dict) else save
        check(progress == 100, f"the save in the browser's storage holds progress 100 after a reload (got {progress})")
        dt.click(667, 375)
        dt.wait_for("the title", lambda: any("data directory" in t for _, t in dt.console), 30)
        time.sleep(2)
        title_frames = dt.evaluate(FRAME_TIMES_JS % 4000, await_promise=True)
        dt.screenshot(os.path.join(out, "title.png"))
        # A second tab of the same browser must not play on the same storage.
        second = open_page(browser, port, base + "?lang=en")
        tab_message = "already open in another tab"
        second.wait_for("the second tab's message",
                        lambda: tab_message in (second.evaluate(message) or ""), 60)
        check(not any("data directory" in t for _, t in second.console),
              "a second tab says the game is open in another tab, and does not start it")
        close_page(browser, second)

        font = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc"
        check(any(t.startswith("[info] font: ") and font in t for _, t in dt.console),
              "the CJK font is read from the data bundle")
        errors = [t for k, t in dt.console if k == "error"] + dt.exceptions
        check(not errors, "no errors in the console on the title" + ("" if not errors else ": " + "; ".join(errors[:5])))

        # The game scene, the saved game played on from where it stands, the seed left alone.
        dt.console.clear()
        dt.call("Page.navigate", url=base + "?scene=1&lang=en")
        dt.wait_for("the start cover of the game", lambda: dt.evaluate(message) == "click or tap to start", 120)
        dt.click(667, 375)
        dt.wait_for("the game scene", lambda: any("data directory" in t for _, t in dt.console), 30)
        time.sleep(3)
        game_frames = dt.evaluate(FRAME_TIMES_JS % 4000, await_promise=True)
        dt.screenshot(os.path.join(out, "game.png"))

        # Thumbs on a phone: the stick dragged to the right walks the seed to the right. Where
        # it stands is read from the save the pause makes.
        def position_after_a_pause():
            seen = len(dt.console)
            dt.evaluate(VISIBILITY_JS % "true")
            dt.until(lambda: "[info] saved on the pause step" in [t for _, t in dt.console[seen:]], 20)
            dt.evaluate(VISIBILITY_JS % "false")
            return dt.evaluate("(() => { try { return JSON.parse(FS.readFile('/data/saveload.json',"
                               " {encoding: 'utf8'})).playerPosition.x; } catch (e) { return null; } })()")

        dt.call("Emulation.setTouchEmulationEnabled", enabled=True, maxTouchPoints=2)
        before = position_after_a_pause()
        stick = (150, 610)
        dt.touch("touchStart", *stick)
        for i in range(1, 31):  # a drag to the right, held for about two seconds
            dt.touch("touchMove", stick[0] + min(i, 10) * 8, stick[1])
            time.sleep(0.07)
        dt.touch("touchEnd")
        after = position_after_a_pause()
        check(isinstance(before, (int, float)) and isinstance(after, (int, float)) and after > before + 0.5,
              f"the on-screen stick dragged to the right walks the seed to the right (x {before} -> {after})")
        errors = [t for k, t in dt.console if k == "error"] + dt.exceptions
        check(not errors,
              "no errors in the console in the game scene" + ("" if not errors else ": " + "; ".join(errors[:5])))

        dt.call("Page.navigate", url="about:blank")  # the game leaves the processor to the pages below

        # A browser in another language, with storage of its own: the game speaks it.
        context = browser.call("Target.createBrowserContext")["browserContextId"]
        agent = dt.evaluate("navigator.userAgent")
        zh = open_page(browser, port, base + "?replay=journey", context, (agent, "zh-CN,zh"))
        zh.wait_for("the start cover in Chinese", lambda: zh.evaluate(message) == "click or tap to start", 120)
        zh.click(667, 375)
        zh.wait_for("the first narration in Chinese", lambda: zh.narration(), 120)
        first = zh.narration()[0]
        zh.screenshot(os.path.join(out, "chinese.png"))
        check(any("\u4e00" <= c <= "\u9fff" for c in first) and first != want[0],
              f"a browser set to Chinese shows the narration in Chinese ({first[:20]!r})")
        close_page(browser, zh)

        # Where the page cannot draw or keep anything, it says so.
        no_webgl = open_page(browser, port, base, context, before_load=(
            "HTMLCanvasElement.prototype.getContext = function () { return null; };"))
        said = no_webgl.poll(lambda: no_webgl.evaluate(message), lambda m: m and "WebGL" in m, 60)
        check(said and "cannot draw the game" in said, f"without WebGL the page says it cannot draw the game ({said!r})")
        close_page(browser, no_webgl)
        notice = "document.getElementById('notice').textContent"
        no_storage = open_page(browser, port, base + "?lang=en", context, before_load=(
            "Object.defineProperty(window, 'indexedDB', { value: undefined });"))
        no_storage.wait_for("the start cover without storage",
                            lambda: no_storage.evaluate(message) == "click or tap to start", 120)
        no_storage.click(667, 375)
        no_storage.wait_for("the game without storage",
                            lambda: any("data directory" in t for _, t in no_storage.console), 30)
        said = no_storage.evaluate(notice) or ""
        check("keeps no storage" in said, f"without storage the game starts and the page says progress is not kept ({said!r})")
        close_page(browser, no_storage)

        for name, f in (("title", title_frames), ("game", game_frames)):
            for what, t in (("between frames", f["interval"]), ("the game's step", f["step"])):
                print(f"      {name}, {what}: {t['frames']} frames, mean {t['mean']:.2f} ms, median {t['p50']:.2f},"
                      f" p95 {t['p95']:.2f}, max {t['max']:.2f}")
        print(f"      screenshots in {out}")
    finally:
        if proc:
            proc.terminate()
            try:
                proc.wait(10)
            except subprocess.TimeoutExpired:
                proc.kill()
        server.shutdown()
        shutil.rmtree(profile, ignore_errors=True)
    if failures:
        print(f"web page: {len(failures)} of {checks} checks failed: " + "; ".join(failures))
        return 1
    print(f"web page: all {checks} checks passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
