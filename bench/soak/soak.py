#!/usr/bin/env python3
"""Memory over a long session: starts kovstudio on an Xvfb of its own with a
copy of the bundled root, sends a seeded series of user events (pen clicks
and drags in the viewer, cell clicks in the sheet, tool picks, room
switches, window resizes, Ctrl+S every 500 events) and samples the
program's resident memory every 500 events: just done, and at rest (3 s
without events) in a window of the whole screen. Among them: wheel zooms in the
viewer (the grid shown now and then), playing for a few seconds (now and
then 8 s in a window of the whole screen, the export pane opened while it
plays), windows up to the whole 1920 x 1200 screen, the Make Movie form, the
load and cast dialogs and the export pane's format menu. At the end it
prints the peak with what the highest sample seen (every quarter second
while playing) was made of.

Goal: a high-water mark (VmHWM) of at most 350 MB, and flat after the
first 1,000 events (the memory at rest at most 32 MB more at the end than
at event 1,000).

  bench/soak/soak.py [--events N] [--seed S] [--program PATH] [--every N]
                    [--shots DIR] [--trace FILE] [--heap] [--only KINDS]
                    [--displays FIRST-LAST] [--room-plays]

--shots saves a screenshot of the display at each sample; --trace writes
every event sent, with the resident memory each time the program is idle
(every 10 events), to find the events that make it grow; --heap adds the
allocator's figures to it (live heap, free memory kept in the arenas),
from bench/soak/heapprobe.c preloaded into the program. --only sends just
the kinds of events named (comma-separated: click, drag, cell, tool, room,
resize, key, zoom, play, dialog, export) to replay one kind alone.
--room-plays switches rooms by their digit keys while playing.
"""
import argparse
import os
import random
import shutil
import signal
import subprocess
import sys
import tempfile
import time

GOAL_MB = 350
FLAT_MB = 32
# Seconds without events before a resting sample.
REST_S = 3
REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def free_display(first=140, last=399):
    for n in range(first, last + 1):
        if not os.path.exists(f"/tmp/.X{n}-lock") and not os.path.exists(f"/tmp/.X11-unix/X{n}"):
            return n
    raise SystemExit("no free X display")


def wait_until(test, seconds):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        if test():
            return True
        time.sleep(0.05)
    return False


class Session:
    def __init__(self, program, display, base, wrap="", probe=None):
        self.env = dict(os.environ, DISPLAY=f":{display}", LIBGL_ALWAYS_SOFTWARE="1",
                        KOVSTUDIO_ROOT=os.path.join(base, "root"),
                        XDG_CONFIG_HOME=os.path.join(base, "config"))
        self.probe = None
        if probe:
            self.probe = os.path.join(base, "heap")
            self.env.update(LD_PRELOAD=probe, KOV_HEAPPROBE=self.probe)
        self.xvfb = subprocess.Popen(["Xvfb", f":{display}", "-screen", "0", f"{SCREEN[0]}x{SCREEN[1]}x24",
                                      "+extension", "GLX"], stdout=subprocess.DEVNULL,
                                     stderr=subprocess.DEVNULL)
        self.log = open(os.path.join(base, "kovstudio.log"), "w")
        self.trace = None
        self.app = None
        if not wait_until(lambda: os.path.exists(f"/tmp/.X11-unix/X{display}"), 10):
            self.close()
            raise SystemExit("Xvfb did not start")
        self.app = subprocess.Popen([*wrap.split(), program], env=self.env, stdout=self.log,
                                    stderr=self.log)
        self.pid = self.app.pid
        if wrap:
            wait_until(lambda: self.find_program(os.path.basename(program)), 30)
        self.window = None
        # The highest resident memory seen: MB, when, and by kind.
        self.highest = (0.0, "", "")
        wait_until(self.find_window, 30)
        if not self.window:
            self.close()
            raise SystemExit("no main window")
        self.run("windowmove", self.window, "0", "0")
        self.size = (1024, 768)
        self.run("windowsize", self.window, *map(str, self.size))
        self.idle(10)

    def run(self, *args):
        if self.trace:
            print(" ".join(args), file=self.trace)
        subprocess.run(["xdotool", *args], env=self.env, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)

    def find_window(self):
        out = subprocess.run(["xdotool", "search", "--name", "KOV"], env=self.env,
                             capture_output=True, text=True).stdout.split()
        self.window = out[0] if out else None
        return self.window is not None

    # The program's process under a wrapper (a memory profiler).
    def find_program(self, name):
        pids = [self.app.pid]
        while pids:
            pid = pids.pop()
            try:
                with open(f"/proc/{pid}/comm") as f:
                    if f.read().strip() == name[:15]:
                        self.pid = pid
                        return True
                for task in os.listdir(f"/proc/{pid}/task"):
                    with open(f"/proc/{pid}/task/{task}/children") as f:
                        pids += [int(c) for c in f.read().split()]
            except OSError:
                pass
        return False

    def alive(self):
        return self.app.poll() is None

    def cpu_ticks(self):
        with open(f"/proc/{self.pid}/stat") as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return int(fields[11]) + int(fields[12])

    def status_mb(self, field):
        with open(f"/proc/{self.pid}/status") as f:
            for line in f:
                if line.startswith(field + ":"):
                    return int(line.split()[1]) / 1024.0
        return 0.0

    def rss_mb(self):
        return self.status_mb("VmRSS")

    # The most the program has held resident, playing and exporting included.
    def hwm_mb(self):
        return self.status_mb("VmHWM")

    # Resident MB by kind of mapping: the main heap, other anonymous memory
    # (thread arenas, large blocks, GL buffers), files and the rest.
    def rss_parts(self):
        parts = {"heap": 0, "anon": 0, "file": 0, "other": 0}
        kind = "other"
        with open(f"/proc/{self.pid}/smaps") as f:
            for line in f:
                head = line.split()
                if "-" in head[0] and not head[0].endswith(":"):
                    name = head[5] if len(head) > 5 else ""
                    kind = ("heap" if name == "[heap]" else "anon" if not name else
                            "file" if name.startswith("/") and "(deleted)" not in line else "other")
                elif head[0] == "Rss:":
                    parts[kind] += int(head[1])
        text = " ".join(f"{k} {v / 1024:.1f}" for k, v in parts.items())
        return text + self.heap_figures()

    # Keeps what the resident memory is made of when it is the highest seen.
    def note_highest(self, when):
        try:
            mb = self.rss_mb()
            if mb > self.highest[0]:
                self.highest = (mb, when, self.rss_parts())
        except OSError:
            pass

    # Waits `seconds`, noting the highest memory every quarter second.
    def wait_noting(self, seconds, when):
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            self.note_highest(when)
            time.sleep(min(0.25, max(0.0, end - time.monotonic())))

    # The allocator's figures written by the heap probe, in MB: live
    # blocks (large mapped ones included), free memory the arenas keep.
    def heap_figures(self):
        if not self.probe:
            return ""
        try:
            with open(f"{self.probe}.{self.pid}") as f:
                live, free, mapped, arena = (int(v) / 2**20 for v in f.read().split())
        except (OSError, ValueError):
            return ""
        return f" | live {live:.1f} arena-free {free:.1f} mapped {mapped:.1f} arena {arena:.1f}"

    # Waits until the program has handled what it was sent: its CPU time
    # stops growing. False when it was still busy at the end (playing).
    def idle(self, seconds=5):
        end = time.monotonic() + seconds
        last = self.cpu_ticks()
        while time.monotonic() < end and self.alive():
            time.sleep(0.1)
            now = self.cpu_ticks()
            if now - last <= 1:
                return True
            last = now
        return False

    # Answers any message box or dialog left open (its default button, else
    # Escape) so that the events reach the main window again.
    def visible_windows(self):
        return subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "."], env=self.env,
                              capture_output=True, text=True).stdout.split()

    def dismiss(self):
        for w in self.visible_windows():
            if w == self.window:
                continue
            geometry = subprocess.run(["xdotool", "getwindowgeometry", "--shell", w], env=self.env,
                                      capture_output=True, text=True).stdout
            g = dict(line.split("=", 1) for line in geometry.split() if "=" in line)
            if not g or int(g.get("WIDTH", 0)) >= self.size[0]:
                continue
            x, y, lx, ly = (int(g[k]) for k in ("X", "Y", "WIDTH", "HEIGHT"))
            self.click(x + lx // 2, y + ly - 23)
            self.idle(2)
            # A form whose buttons stand apart (an export's options): its
            # Cancel, at the right.
            if w in self.visible_windows():
                self.click(x + lx - 50, y + ly - 25)
                self.idle(2)
            self.run("windowfocus", w)
            self.run("key", "Escape")

    def click(self, x, y, button=1):
        self.run("mousemove", str(x), str(y), "click", str(button))

    def drag(self, points):
        x, y = points[0]
        self.run("mousemove", str(x), str(y), "mousedown", "1")
        for x, y in points[1:]:
            self.run("mousemove", str(x), str(y))
        self.run("mouseup", "1")

    def key(self, keys):
        self.run("key", "--clearmodifiers", keys)

    def screenshot(self, path):
        subprocess.run(["import", "-display", self.env["DISPLAY"], "-window", "root", path],
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def close(self):
        # Under a wrapper the program is ended first, so the wrapper can
        # write its report; one that does not end is killed.
        if self.app and self.app.poll() is None and self.pid != self.app.pid:
            try:
                os.kill(self.pid, signal.SIGTERM)
                if not wait_until(lambda: not os.path.exists(f"/proc/{self.pid}"), 10):
                    os.kill(self.pid, signal.SIGKILL)
            except OSError:
                pass
            try:
                self.app.wait(60)
            except subprocess.TimeoutExpired:
                pass
        for p in (self.app, self.xvfb):
            if p and p.poll() is None:
                p.terminate()
                try:
                    p.wait(5)
                except subprocess.TimeoutExpired:
                    p.kill()
                    p.wait()
        self.log.close()


# Positions in the sheet room (the room shown at start), from the window's
# size: the viewer on the left, the sheet's columns from the right edge.
TOOLS = [(17, 56), (42, 56), (67, 56), (17, 89), (42, 89), (68, 89), (17, 115), (42, 115),
         (68, 115), (17, 150), (42, 150), (68, 150), (17, 176), (42, 176), (68, 176),
         (17, 200), (42, 200), (17, 235), (42, 235), (68, 235)]
PEN = (17, 89)
ROOMS = [161, 116, 71, 27]  # room buttons, from the right edge; the sheet room last


# The kinds of events, each with the top of its share of [0, 1).
KINDS = {"click": 0.28, "drag": 0.51, "cell": 0.65, "tool": 0.74, "room": 0.83, "resize": 0.88,
         "key": 0.92, "zoom": 0.97, "play": 0.98, "dialog": 0.995, "export": 1.0}
SCREEN = (1920, 1200)
# The viewer's VCR buttons (play, loop, pause), from its left edge and the
# window's bottom; the grid's toggle from the window's right edge.
VCR_Y, PLAY_X, LOOP_X, PAUSE_X = 41, 226, 275, 324
GRID = (581, 32)
# The File menu and its Make Movie row; the compositing room's button.
FILE_MENU, MAKE_MOVIE_ROW = (20, 10), 124
COMPOSITING = 116
EXPORT_FORMAT = (189, 381)  # the export pane's format menu, from the right edge


def viewer_point(rng, size):
    w, h = size
    return rng.randint(115, w - 575), rng.randint(60, h - 100)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--events", type=int, default=3000)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--program", default=os.path.join(REPO, "build-bench", "bin", "kovstudio"))
    parser.add_argument("--wrap", default="", help="command to run the program under (heaptrack)")
    parser.add_argument("--every", type=int, default=500, help="events between samples")
    parser.add_argument("--shots", help="folder for a screenshot at each sample")
    parser.add_argument("--trace", help="file for the events sent and the memory")
    parser.add_argument("--heap", action="store_true", help="trace the allocator's figures too")
    parser.add_argument("--only", help="kinds of events to send (" + ",".join(KINDS) + ")")
    parser.add_argument("--displays", default="140-399", help="X display numbers to pick from")
    parser.add_argument("--room-plays", action="store_true",
                        help="switch rooms by their digit keys while playing")
    args = parser.parse_args()
    only = set(args.only.split(",")) if args.only else set(KINDS)
    if not only <= set(KINDS):
        parser.error(f"--only takes {','.join(KINDS)}")
    if args.shots:
        os.makedirs(args.shots, exist_ok=True)

    base = tempfile.mkdtemp(prefix="kovsoak-")
    shutil.copytree(os.path.join(REPO, "root"), os.path.join(base, "root"))
    os.makedirs(os.path.join(base, "config"))
    rng = random.Random(args.seed)
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(2))
    probe = None
    if args.heap:
        probe = os.path.join(base, "heapprobe.so")
        subprocess.run(["cc", "-O2", "-shared", "-fPIC", "-o", probe,
                        os.path.join(REPO, "bench", "soak", "heapprobe.c"), "-lpthread"], check=True)
    first, last = map(int, args.displays.split("-"))
    try:
        s = Session(os.path.abspath(args.program), free_display(first, last), base, args.wrap,
                    probe)
    except SystemExit:
        shutil.rmtree(base, ignore_errors=True)
        raise
    samples = [(0, s.rss_mb())]
    rested = []
    print(f"events 0: {samples[0][1]:.0f} MB", flush=True)
    if args.trace:
        s.trace = open(args.trace, "w", buffering=1)
    if args.shots:
        s.screenshot(os.path.join(args.shots, "events-0.png"))
    try:
        for n in range(1, args.events + 1):
            if s.trace:
                print(f"# event {n}", file=s.trace)
            if not s.alive():
                raise SystemExit(f"kovstudio ended after {n - 1} events")
            w, h = s.size
            r = rng.random()
            while next(k for k, limit in KINDS.items() if r < limit) not in only:
                r = rng.random()
            kind = next(k for k, limit in KINDS.items() if r < limit)
            if kind == "click":
                s.click(*viewer_point(rng, s.size))
            elif kind == "drag":
                x, y = viewer_point(rng, s.size)
                pts = [(x, y)]
                for _ in range(rng.randint(3, 12)):
                    x = min(max(115, x + rng.randint(-40, 40)), w - 575)
                    y = min(max(60, y + rng.randint(-40, 40)), h - 100)
                    pts.append((x, y))
                s.drag(pts)
            elif kind == "cell":
                # A cell of the sheet: another drawing or frame to work on.
                s.click(w - 332 + 60 * rng.randint(0, 3), 135 + 12 * rng.randint(0, 30))
            elif kind == "tool":
                s.click(*(PEN if rng.random() < 0.5 else rng.choice(TOOLS)))
            elif kind == "room":
                # Another room, a few clicks there, back to the sheet room.
                s.click(w - rng.choice(ROOMS[:3]), 10)
                for _ in range(rng.randint(0, 3)):
                    s.click(rng.randint(110, w * 3 // 5), rng.randint(80, h - 60))
                s.click(w - ROOMS[3], 10)
            elif kind == "resize":
                s.size = (rng.randint(900, SCREEN[0]), rng.randint(700, SCREEN[1]))
                s.run("windowsize", s.window, *map(str, s.size))
            elif kind == "key":
                s.key(rng.choice(["Escape", "Down", "Up", "ctrl+z", "ctrl+y"]))
            elif kind == "zoom":
                # Wheel steps in the viewer, in or out; now and then the grid
                # shown or hidden first.
                if rng.random() < 0.2:
                    s.click(w - GRID[0], GRID[1])
                s.run("mousemove", *map(str, viewer_point(rng, s.size)))
                button = str(rng.choice([4, 5]))
                for _ in range(rng.randint(1, 8)):
                    s.run("click", button)
            elif kind == "play" and rng.random() < 0.4:
                # A loop played 8 s in a window of the whole screen (its
                # pictures reach the viewer's budget), the export pane's
                # room and format menu opened meanwhile now and then.
                W, H = SCREEN
                s.run("windowsize", s.window, *map(str, SCREEN))
                s.idle(10)
                when = f"event {n}, an 8 s play"
                s.click(LOOP_X, H - VCR_Y)
                if rng.random() < 0.5:
                    when += " with the export pane"
                    s.wait_noting(2, when)
                    s.click(W - COMPOSITING, 10)
                    s.wait_noting(1.5, when)
                    s.click(W - EXPORT_FORMAT[0], EXPORT_FORMAT[1])
                    s.wait_noting(1, when)
                    s.key("Escape")
                    s.click(W - ROOMS[3], 10)
                    s.wait_noting(3.5, when)
                else:
                    s.wait_noting(8, when)
                s.click(PAUSE_X, H - VCR_Y)
                s.run("windowsize", s.window, *map(str, s.size))
            elif kind == "play":
                # Played once or in a loop for a few seconds, then paused.
                s.click(rng.choice([PLAY_X, LOOP_X]), h - VCR_Y)
                if args.room_plays:
                    # Rooms switched while it plays, then the sheet room again.
                    for _ in range(rng.randint(1, 4)):
                        time.sleep(rng.uniform(0.5, 1.5))
                        s.key(str(rng.randint(1, 4)))
                    time.sleep(rng.uniform(0.5, 1.5))
                    s.click(w - ROOMS[3], 10)
                s.wait_noting(rng.uniform(1, 5), f"event {n}, a play")
                s.click(PAUSE_X, h - VCR_Y)
            elif kind == "dialog":
                choice = rng.randint(0, 2)
                if choice == 0:
                    s.click(*FILE_MENU)
                    s.idle(2)
                    s.click(FILE_MENU[0] + 20, MAKE_MOVIE_ROW)
                else:
                    s.key("ctrl+l" if choice == 1 else "F11")
                s.idle(3)
                s.dismiss()
            else:
                # The export pane's room and its format menu opened and
                # closed, then back to the sheet room. (Its options popup,
                # Ctrl+E, is left out: the driver does not find it to close
                # it, and a popup left open takes every later event.)
                s.click(w - COMPOSITING, 10)
                s.idle(3)
                s.click(w - EXPORT_FORMAT[0], EXPORT_FORMAT[1])
                s.idle(2)
                s.key("Escape")
                s.click(w - ROOMS[3], 10)
            if n % 10 == 0:
                s.idle()
                s.note_highest(f"event {n}")
                if s.trace:
                    print(f"# rss {s.rss_mb():.1f} MB: {s.rss_parts()}", file=s.trace)
                s.dismiss()
            busy = False
            if n % 500 == 0:
                s.key("ctrl+s")
                busy = not s.idle(10)
                s.dismiss()
            if n % args.every == 0:
                # Just done; then at rest (the program gives back free heap
                # pages once it has had no message for two seconds) in the
                # window of the whole screen, whose viewer keeps the most
                # pictures: samples taken alike, whatever size the events
                # left the window at. The size is put back after.
                done = s.rss_mb()
                samples.append((n, done))
                s.run("windowsize", s.window, *map(str, SCREEN))
                s.idle(10)
                s.note_highest(f"event {n}, a whole-screen window")
                time.sleep(REST_S)
                rested.append((n, s.rss_mb()))
                s.run("windowsize", s.window, *map(str, s.size))
                s.idle(10)
                note = " (still busy: playing?)" if busy else ""
                print(f"events {n}: {done:.0f} MB just done, {rested[-1][1]:.0f} at rest in a whole-screen "
                      f"window (high-water {s.hwm_mb():.0f}){note}", flush=True)
                if args.shots:
                    s.screenshot(os.path.join(args.shots, f"events-{n}.png"))
    finally:
        alive = s.alive()
        peak = s.hwm_mb() if alive else 0.0
        highest = s.highest
        if s.trace:
            s.trace.close()
        s.close()
        shutil.rmtree(base, ignore_errors=True)
    if not alive:
        raise SystemExit("kovstudio ended during the session")
    def grown(series):
        after = [mb for n, mb in series if n >= 1000]
        return (after[-1] - after[0], after[0], after[-1]) if after else (0.0, 0.0, 0.0)
    growth, at1000, atEnd = grown(rested)
    met = peak <= GOAL_MB and growth <= FLAT_MB
    print(f"seed {args.seed}: peak (VmHWM) {peak:.0f} MB (goal <= {GOAL_MB}); at rest in a whole-screen "
          f"window at 1,000 events {at1000:.0f} MB, at the end {atEnd:.0f} MB, grew {growth:.0f} MB "
          f"(goal <= {FLAT_MB}): {'met' if met else 'missed'}; just done, at the window's own size, "
          f"grew {grown(samples)[0]:.0f} MB")
    print(f"the highest seen {highest[0]:.0f} MB ({highest[1]}), in MB by kind: {highest[2]}")
    return 0 if met else 1


if __name__ == "__main__":
    sys.exit(main())
