#!/usr/bin/python3
"""Writes a LAMMPS data file (atom_style bond) of RINGS rings of BEADS beads:
closed random walks of steps near unit length at random places in a cubic
box of edge BOX, molecule i + 1 for ring i, atom i * BEADS + j + 1 for its
bead j (the numbering catenscan reads). Rings overlap: with a soft pair
potential they pass through one another.

    make_rings.py OUTPUT RINGS BEADS BOX SEED
"""
import math
import random
import sys


def main():
    out, rings, beads, box, seed = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), float(sys.argv[4]), int(sys.argv[5])
    rng = random.Random(seed)
    half = box / 2
    atoms = []
    for i in range(rings):
        # A closed random walk: unit steps less their mean, so that it closes.
        steps = []
        for _ in range(beads):
            v = [rng.gauss(0, 1) for _ in range(3)]
            norm = math.sqrt(sum(a * a for a in v))
            steps.append([a / norm for a in v])
        mean = [sum(s[k] for s in steps) / beads for k in range(3)]
        walk, p = [], [0.0, 0.0, 0.0]
        for s in steps:
            walk.append(list(p))
            p = [p[k] + s[k] - mean[k] for k in range(3)]
        centre = [rng.uniform(-half, half) - sum(w[k] for w in walk) / beads for k in range(3)]
        for j, w in enumerate(walk):
            p = [centre[k] + w[k] for k in range(3)]
            # Wrapped into the box, the image flags keeping the ring whole.
            image = [math.floor((p[k] + half) / box) for k in range(3)]
            atoms.append((i * beads + j + 1, i + 1, [p[k] - image[k] * box for k in range(3)], image))
    with open(out, "w") as d:
        d.write("%d soft rings of %d beads\n\n" % (rings, beads))
        d.write("%d atoms\n%d bonds\n\n1 atom types\n1 bond types\n\n" % (len(atoms), len(atoms)))
        for axis in "xyz":
            d.write("%g %g %slo %shi\n" % (-half, half, axis, axis))
        d.write("\nMasses\n\n1 1\n\nAtoms # bond\n\n")
        for atom, mol, p, image in atoms:
            d.write("%d %d 1 %.6f %.6f %.6f %d %d %d\n" % (atom, mol, p[0], p[1], p[2], image[0], image[1], image[2]))
        d.write("\nBonds\n\n")
        for i in range(rings):
            for j in range(beads):
                a = i * beads + j + 1
                b = i * beads + (j + 1) % beads + 1
                d.write("%d 1 %d %d\n" % (a, a, b))


if __name__ == "__main__":
    main()
