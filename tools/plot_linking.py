#!/usr/bin/python3
"""One PNG of what catenscan's physics outputs say about a run:
linked pairs and the largest cluster over time (from --network), the
valence histogram over the run (from --valence, with the Poisson law of the
same mean when there are rings enough for it), and the distribution of link
lifetimes (from --lifetimes: links there at the start or still there at the
end, those there all along included, give lower bounds only and are drawn
apart, as censored).

    plot_linking.py --network FILE --valence FILE --lifetimes FILE [-o linking.png]

--events FILE in place of --lifetimes still works, but an events file has
no line for a link that never forms or breaks: such links are missing from
the panel then (a note on standard error says so).

Needs python3-matplotlib (Debian). The image is 1500 x 450 pixels. One line
on standard output sums up what was drawn.
"""
import argparse
import math
import sys

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402
from matplotlib.ticker import MaxNLocator  # noqa: E402

# Rings per frame below which a valence histogram is too coarse for a
# comparison with the Poisson law to mean anything.
POISSON_RINGS = 20
# Bins of the lifetime histogram at most, each a whole number of frames.
LIFETIME_BINS = 30


def rows(path):
    """The whitespace columns of every line not starting with '#'."""
    with open(path) as f:
        return [line.split() for line in f if line.strip() and not line.startswith("#")]


def lifetimes_from_stretches(stretches, per_frame):
    """Complete lifetimes (formed and broken within the run) and censored
    ones (lower bounds: there in the first frame or still there in the
    last, or both), in steps from the frame where a link is first seen to
    the frame where it is gone, from the lifetimes file."""
    complete, censored = [], []
    for r in stretches:
        first_step, last_step = int(r[7]), int(r[9])
        at_start, at_end = r[11] == "1", r[12] == "1"
        life = last_step - first_step + per_frame
        (censored if at_start or at_end else complete).append(life)
    return complete, censored


def lifetimes_from_events(events, first_step, last_step, per_frame):
    """The same from the events file, which holds no link that is there
    from the first frame to the last."""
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


def whole_frames(axis):
    axis.set_major_locator(MaxNLocator(integer=True))


def main():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--network", required=True)
    p.add_argument("--valence", required=True)
    source = p.add_mutually_exclusive_group(required=True)
    source.add_argument("--lifetimes")
    source.add_argument("--events")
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
    rings = total / len(network)
    if a.lifetimes:
        complete, censored = lifetimes_from_stretches(rows(a.lifetimes), per_frame)
    else:
        complete, censored = lifetimes_from_events(rows(a.events), steps[0], steps[-1], per_frame)
        print("plot_linking.py: links there from the first frame to the last are not in %s; "
              "--lifetimes FILE has them" % a.events, file=sys.stderr)

    fig, (left, middle, right) = plt.subplots(1, 3, figsize=(15, 4.5), dpi=100)

    left.set_title("links over the run")
    left.plot(steps, pairs, color="tab:blue", label="linked pairs")
    left.plot(steps, largest, color="tab:red", label="rings in the largest cluster")
    left.set_xlabel("time (steps)")
    left.set_ylabel("count")
    left.set_ylim(bottom=0)
    left.yaxis.set_major_locator(MaxNLocator(integer=True))
    left.legend(loc="best", fontsize="small")
    top = left.secondary_xaxis("top", functions=(lambda s: (s - steps[0]) / per_frame + frames[0],
                                                 lambda f: (f - frames[0]) * per_frame + steps[0]))
    top.set_xlabel("frame")
    whole_frames(top.xaxis)

    poisson = total > 0 and rings >= POISSON_RINGS
    middle.set_title("valence, over the run (%.3g rings a frame)" % rings)
    if total > 0:
        valences = list(range(max(counts) + 1))
        share = [counts.get(v, 0) / total for v in valences]
        mean = sum(v * counts.get(v, 0) for v in valences) / total
        middle.bar(valences, share, color="tab:green", label="rings, over the run")
        if poisson:
            middle.plot(valences, [math.exp(-mean) * mean ** v / math.factorial(v) for v in valences], "ko--",
                        markersize=4, label="Poisson, mean %.3g" % mean)
        else:
            middle.plot([], [], " ", label="no Poisson law: fewer than %d rings" % POISSON_RINGS)
        middle.legend(loc="best", fontsize="small")
    middle.xaxis.set_major_locator(MaxNLocator(integer=True))
    middle.set_xlabel("valence (linked partner rings)")
    middle.set_ylabel("fraction of rings")

    right.set_title("link lifetimes")
    longest_frames = 0
    if complete or censored:
        # Bins of a whole number of frames each, as many as read well.
        longest_frames = int(round(max(complete + censored) / per_frame))
        width = max(1, math.ceil(longest_frames / LIFETIME_BINS))
        edges = [(k * width + 0.5) * per_frame for k in range(-1, longest_frames // width + 2)]
        heights, _, _ = right.hist([complete, censored], bins=edges, stacked=True,
                                   color=["tab:purple", "tab:gray"],
                                   label=["formed and broken in the run (%d)" % len(complete),
                                          "censored: lower bounds (%d)" % len(censored)])
        most = max(max(h) for h in heights)
        # Counts are whole numbers: the axis starts at 0, on a log scale
        # (when they span decades) at 1, never at a fraction of a link.
        if most > 100:
            right.set_yscale("log")
            right.set_ylim(bottom=1, top=most * 1.5)
            # A bin of one link has no height above 1: its top is marked.
            tops = [(0.5 * (edges[i] + edges[i + 1]), h) for i, h in enumerate(heights[-1]) if h > 0]
            right.plot([x for x, _ in tops], [h for _, h in tops], "_", color="black", markersize=10,
                       markeredgewidth=2.5, clip_on=False)
        else:
            right.set_ylim(bottom=0, top=most * 1.1 + 0.5)
            right.yaxis.set_major_locator(MaxNLocator(integer=True))
        right.legend(loc="best", fontsize="small")
        top = right.secondary_xaxis("top", functions=(lambda s: s / per_frame, lambda f: f * per_frame))
        top.set_xlabel("link lifetime (frames)")
        whole_frames(top.xaxis)
    else:
        right.text(0.5, 0.5, "no link in this run", ha="center", va="center", transform=right.transAxes)
    right.set_xlabel("link lifetime (steps)")
    right.set_ylabel("links")

    fig.tight_layout()
    fig.savefig(a.output)
    print("plot_linking.py: %s: %d frames; valence%s; lifetimes: %d formed and broken, %d censored, "
          "the longest %d frames" % (a.output, len(network), " with the Poisson law" if poisson else "",
                                     len(complete), len(censored), longest_frames))


if __name__ == "__main__":
    main()
