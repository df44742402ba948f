#!/usr/bin/python3
"""One PNG of what catenscan's physics outputs say about a run:
linked pairs and the largest cluster over time (from --network), the
valence histogram over the run (from --valence, with the Poisson law of the
same mean), and the distribution of link lifetimes (from --events; links
there at the start or still there at the end give lower bounds only and are
shown apart).

    plot_linking.py --network FILE --valence FILE --events FILE [-o linking.png]

Needs python3-matplotlib (Debian). The image is 1500 x 450 pixels.
"""
import argparse
import math
import sys

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402
from matplotlib.ticker import MaxNLocator  # noqa: E402


def rows(path):
    """The whitespace columns of every line not starting with '#'."""
    with open(path) as f:
        return [line.split() for line in f if line.strip() and not line.startswith("#")]


def lifetimes(events, first_step, last_step, per_frame):
    """Complete lifetimes (formed and broken within the run) and censored
    ones (lower bounds), in steps from the frame where a link is first seen
    to the frame where it is gone, from the events file."""
    formed = {}
    complete, censored = [], []
    for r in events:
        step, link, kind = int(r[1]), tuple(r[2:8]), r[8]
        if kind == "formed":
            formed[link] = step
        elif link in formed:
            complete.append(step - formed.pop(link))
        else:
            censored.append(step - first_step)  # there when the run started
    censored += [last_step + per_frame - s for s in formed.values()]  # still there at the end
    return complete, censored


def main():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--network", required=True)
    p.add_argument("--valence", required=True)
    p.add_argument("--events", required=True)
    p.add_argument("-o", "--output", default="linking.png")
    a = p.parse_args()

    network = rows(a.network)
    if not network:
        sys.exit("plot_linking.py: %s holds no frames" % a.network)
    frames = [int(r[0]) for r in network]
    steps = [int(r[1]) for r in network]
    pairs = [int(r[2]) for r in network]
    largest = [int(r[7]) for r in network]
    # Steps per frame, for the frame axes (the frames of a run are evenly spaced).
    per_frame = (steps[-1] - steps[0]) / (frames[-1] - frames[0]) if frames[-1] != frames[0] else 1.0
    per_frame = per_frame if per_frame > 0 else 1.0

    counts = {}
    for r in rows(a.valence):
        counts[int(r[2])] = counts.get(int(r[2]), 0) + int(r[3])
    total = sum(counts.values())
    complete, censored = lifetimes(rows(a.events), steps[0], steps[-1], per_frame)

    fig, (left, middle, right) = plt.subplots(1, 3, figsize=(15, 4.5), dpi=100)

    left.plot(steps, pairs, color="tab:blue", label="linked pairs")
    left.plot(steps, largest, color="tab:red", label="rings in the largest cluster")
    left.set_xlabel("time (steps)")
    left.set_ylabel("count")
    left.set_ylim(bottom=0)
    left.legend(loc="best", fontsize="small")
    top = left.secondary_xaxis("top", functions=(lambda s: (s - steps[0]) / per_frame + frames[0],
                                                 lambda f: (f - frames[0]) * per_frame + steps[0]))
    top.set_xlabel("frame")

    if total > 0:
        valences = list(range(max(counts) + 1))
        share = [counts.get(v, 0) / total for v in valences]
        mean = sum(v * counts.get(v, 0) for v in valences) / total
        middle.bar(valences, share, color="tab:green", label="rings, over the run")
        middle.plot(valences, [math.exp(-mean) * mean ** v / math.factorial(v) for v in valences], "ko--",
                    markersize=4, label="Poisson, mean %.3g" % mean)
        middle.legend(loc="best", fontsize="small")
    middle.xaxis.set_major_locator(MaxNLocator(integer=True))
    middle.set_xlabel("valence (linked partner rings)")
    middle.set_ylabel("fraction of rings")

    if complete or censored:
        # One bin per frame of lifetime.
        longest = int(round(max(complete + censored) / per_frame))
        bins = [(k + 0.5) * per_frame for k in range(-1, longest + 1)]
        right.hist([complete, censored], bins=bins, stacked=True, color=["tab:purple", "tab:gray"],
                   label=["formed and broken in the run (%d)" % len(complete),
                          "censored: lower bounds (%d)" % len(censored)])
        right.set_yscale("log")
        right.legend(loc="best", fontsize="small")
    else:
        right.text(0.5, 0.5, "no link formed or broke in this run", ha="center", va="center",
                   transform=right.transAxes)
    right.set_xlabel("link lifetime (steps)")
    right.set_ylabel("links")
    if complete or censored:
        top = right.secondary_xaxis("top", functions=(lambda s: s / per_frame, lambda f: f * per_frame))
        top.set_xlabel("link lifetime (frames)")

    fig.tight_layout()
    fig.savefig(a.output)


if __name__ == "__main__":
    main()
