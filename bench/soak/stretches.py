#!/usr/bin/env python3
"""Reads a trace of bench/soak/soak.py (--trace, best with --heap) and lists
the 10-event stretches whose resident memory rose or fell the most, with
the change of each part (main heap, other anonymous memory, live heap,
free memory kept by the allocator) and the kinds of events sent in them
(room switches, resizes, drags, Ctrl+S ...); then the sum of the changes
by kind of stretch.

  bench/soak/stretches.py TRACE [--top N]
"""
import argparse
import re
from collections import defaultdict

FIGURE = re.compile(r"([a-z-]+) (-?[0-9.]+)")


def parse(path):
    """The samples: (event number, {figure: MB}, [kinds of events since the last])."""
    samples, kinds, event = [], [], 0
    for line in open(path):
        line = line.strip()
        if line.startswith("# event"):
            event = int(line.split()[2])
        elif line.startswith("# rss"):
            figures = {"rss": float(line.split()[2])}
            figures.update((k, float(v)) for k, v in FIGURE.findall(line.split(":", 1)[1]))
            if figures.get("live") == 0 and samples:
                # No figures from the probe yet: the last ones.
                figures.update((k, v) for k, v in samples[-1][1].items()
                               if k in ("live", "arena-free", "mapped", "arena"))
            samples.append((event, figures, kinds))
            kinds = []
        elif line.startswith("windowsize"):
            kinds.append("resize")
        elif line.startswith("mousemove") and line.split()[2] == "10" and "click" in line:
            kinds.append("room")
        elif line.startswith("key") and "ctrl+s" in line:
            kinds.append("save")
        elif line.startswith("mousedown") or "mousedown" in line:
            kinds.append("drag")
    return samples


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("trace")
    parser.add_argument("--top", type=int, default=15)
    args = parser.parse_args()
    samples = parse(args.trace)
    rows = []
    for (_, a, _), (n, b, kinds) in zip(samples, samples[1:]):
        delta = {k: b[k] - a[k] for k in b if k in a}
        tags = sorted(set(kinds))
        rows.append((n, delta, tags, kinds))
    keys = ["rss", "heap", "anon", "other", "live", "arena-free"]
    head = f"{'event':>6} " + " ".join(f"{k:>10}" for k in keys) + "  events"
    print("stretches that rose most:")
    print(head)
    for n, d, tags, kinds in sorted(rows, key=lambda r: -r[1]["rss"])[:args.top]:
        counts = ", ".join(f"{kinds.count(t)} {t}" for t in tags)
        print(f"{n:>6} " + " ".join(f"{d.get(k, 0):>10.1f}" for k in keys) + "  " + counts)
    by = defaultdict(lambda: [0, defaultdict(float)])
    for n, d, tags, kinds in rows:
        tag = "+".join(t for t in tags if t in ("room", "resize", "save")) or "other"
        by[tag][0] += 1
        for k, v in d.items():
            by[tag][1][k] += v
    print("\nsum of changes by kind of stretch (MB):")
    print(f"{'kind':>18} {'count':>6} " + " ".join(f"{k:>10}" for k in keys))
    for tag, (count, d) in sorted(by.items()):
        print(f"{tag:>18} {count:>6} " + " ".join(f"{d.get(k, 0):>10.1f}" for k in keys))
    first, last = samples[0], samples[-1]
    print(f"\nfrom event {first[0]} to {last[0]}: " +
          ", ".join(f"{k} {first[1].get(k, 0):.0f} -> {last[1].get(k, 0):.0f}" for k in keys))


if __name__ == "__main__":
    main()
