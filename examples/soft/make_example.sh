#!/usr/bin/env bash
# The example of links that form and break (the picture of docs/measurements.md): 32 rings of
# 64 beads in a box of 16 with a soft pair potential, so that the rings pass
# through one another; 60,000 steps with a frame every 1000 (about 25 s of
# LAMMPS on one core). In a scratch directory:
#   make_rings.py (data file) -> lmp (in.soft) -> catenscan with every
#   physics output -> tools/plot_linking.py
# and copies catenscan's files into output/ and the picture to linking.png
# beside this script (the frames, some 6 MB, are not kept).
#
#   make_example.sh [--catenscan PATH] [--lmp PATH]
#
# catenscan is looked for in the build directories of this checkout
# (build/, build/*/, build-*/) unless given. Needs lmp (Debian package
# lammps) and python3-matplotlib.
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
catenscan="" lmp="lmp"
while [ $# -gt 0 ]; do
  case "$1" in
    --catenscan) catenscan="$2" ;;
    --lmp)       lmp="$2" ;;
    *) echo "unknown option $1" >&2; exit 2 ;;
  esac
  [ $# -ge 2 ] || { echo "option $1 needs a value" >&2; exit 2; }
  shift 2
done
if [ -z "$catenscan" ]; then
  for dir in "$root"/build "$root"/build/*/ "$root"/build-*/; do
    if [ -x "${dir%/}/analysis/catenscan" ]; then catenscan="${dir%/}/analysis/catenscan"; break; fi
  done
  [ -n "$catenscan" ] || { echo "catenscan not found: build it or give --catenscan PATH" >&2; exit 1; }
fi
catenscan="$(cd "$(dirname "$catenscan")" && pwd)/$(basename "$catenscan")"

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
cd "$scratch"
/usr/bin/python3 "$here/make_rings.py" rings.data 32 64 16 7
OMP_NUM_THREADS=1 "$lmp" -in "$here/in.soft" -var data rings.data -log log.lammps -screen none
mkdir -p output
"$catenscan" dump. soft 61 32 64 0 1000 --threads 0 --pairs output/pairs.txt --network output/network.txt \
  --valence output/valence.txt --events output/events.txt --lifetimes output/lifetimes.txt >/dev/null
/usr/bin/python3 "$root/tools/plot_linking.py" --network output/network.txt --valence output/valence.txt \
  --lifetimes output/lifetimes.txt -o linking.png
rm -rf "$here/output"
cp -r output "$here/output"
cp linking.png "$here/linking.png"
tail -n 3 output/network.txt
