#!/usr/bin/env python3
"""Reads a heaptrack file of a soak run (soak.py --wrap "heaptrack -o F")
and prints the live heap over time, split by where it was allocated: the
first frame in the program's own sources counting from the allocation
(TViewerPaintCache::acquire, the renderer's vertex arrays ...), else the
library. One row every STEP seconds; the columns that grew most first, so
that what climbs during a session stands out from what swings.

  bench/soak/heaplive.py FILE.zst [--step SECONDS] [--columns N]
"""
import argparse
import collections
import re
import subprocess

OURS = re.compile(r"\.\./(stage|platform|toolkit|tools|model|palette|xsheet|browsers|app)/")


class Heap:
    def __init__(self):
        self.strings = [None]
        self.ips = [None]
        self.traces = [(0, 0)]
        self.allocs = []
        self.names = {}
        self.live = collections.Counter()

    # The place an allocation is counted under.
    def place(self, trace):
        if trace in self.names:
            return self.names[trace]
        node, library, name = trace, None, None
        while node and not name:
            ip, parent = self.traces[node]
            module, frames = self.ips[ip] or (None, [])
            library = library or module
            for function, path in frames:
                if path and OURS.search(path):
                    name = f"{function.split('(')[0][:60]} ({path.rsplit('/', 1)[-1]})"
                    break
            node = parent
        self.names[trace] = name = name or f"[{library}]"
        return name

    def read(self, line):
        kind = line[0]
        if kind in "+-":
            size, trace = self.allocs[int(line[2:], 16)]
            self.live[self.place(trace)] += size if kind == "+" else -size
        elif kind == "a":
            _, size, trace = line.split()
            self.allocs.append((int(size, 16), int(trace, 16)))
        elif kind == "t":
            _, ip, parent = line.split()
            self.traces.append((int(ip, 16), int(parent, 16)))
        elif kind == "i":
            fields = [int(f, 16) for f in line.split()[2:]]
            module = self.strings[fields[0]] if fields[0] < len(self.strings) else None
            frames, rest = [], fields[1:]
            while rest:
                path = self.strings[rest[1]] if len(rest) > 2 else None
                frames.append((self.strings[rest[0]], path))
                rest = rest[3:]
            self.ips.append((module.rsplit("/", 1)[-1] if module else None, frames))
        elif kind == "s":
            # "s <length> <text>"
            self.strings.append(line[2:].rstrip("\n").split(" ", 1)[-1])


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("file")
    parser.add_argument("--step", type=float, default=30)
    parser.add_argument("--columns", type=int, default=12)
    args = parser.parse_args()
    heap = Heap()
    rows, due = [], args.step * 1000
    with subprocess.Popen(["zstd", "-dc", args.file], stdout=subprocess.PIPE, text=True) as p:
        for line in p.stdout:
            if line[0] == "c":
                now = int(line[2:], 16)
                if now >= due:
                    rows.append((now, dict(heap.live)))
                    due += args.step * 1000
            else:
                heap.read(line)
    if len(rows) < 2:
        raise SystemExit("too short a run for that step")
    first, last = rows[0][1], rows[-1][1]
    places = sorted(set(first) | set(last), key=lambda k: -(last.get(k, 0) - first.get(k, 0)))
    shown = places[:args.columns]
    print("MB live by place; columns:")
    for i, name in enumerate(shown):
        print(f"  {i:2}: {name}  ({first.get(name, 0) / 2**20:.1f} -> {last.get(name, 0) / 2**20:.1f})")
    print(f"{'s':>5} {'all':>6} | " + " ".join(f"{i:>5}" for i in range(len(shown))))
    for now, live in rows:
        print(f"{now / 1000:5.0f} {sum(live.values()) / 2**20:6.1f} | " +
              " ".join(f"{live.get(name, 0) / 2**20:5.1f}" for name in shown))


if __name__ == "__main__":
    main()
