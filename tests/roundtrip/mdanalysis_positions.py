#!/usr/bin/env python3
"""Reads LAMMPS text dumps with MDAnalysis and prints every frame's
unwrapped coordinates, atoms in id order: an independent reader of the
columns that catenscan reads by name.

    mdanalysis_positions.py CONVENTION:FILE [CONVENTION:FILE ...]

CONVENTION is MDAnalysis's lammps_coordinate_convention: unscaled or scaled
(unwrapped with the image flags), unwrapped or scaled_unwrapped. Output,
per frame:
    frame FILE STEP
    ID X Y Z          (one line per atom)
"""
import sys
import warnings

warnings.simplefilter("ignore")
import MDAnalysis as mda  # noqa: E402
import numpy as np  # noqa: E402


def main():
    out = []
    for argument in sys.argv[1:]:
        convention, name = argument.split(":", 1)
        images = convention in ("unscaled", "scaled")
        u = mda.Universe(name, format="LAMMPSDUMP", lammps_coordinate_convention=convention,
                         unwrap_images=images)
        order = np.argsort(u.atoms.ids)
        ids = u.atoms.ids[order]
        for ts in u.trajectory:
            out.append("frame %s %d" % (name, ts.data["step"]))
            positions = u.atoms.positions[order]
            out.extend("%d %.6f %.6f %.6f" % (i, p[0], p[1], p[2]) for i, p in zip(ids, positions))
    sys.stdout.write("\n".join(out) + "\n")


main()
