#!/usr/bin/env bash
# Builds the programs and runs catenscan on the bundled example trajectory:
# six frames of two linked 300-bead rings simulated with LAMMPS
# (examples/hopf; LAMMPS itself is not needed here), with every physics
# output.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/tools/setup.sh"
cmake -S "$root" -B "$root/build/release" -DCMAKE_BUILD_TYPE=Release -DRINGTOOLS_TESTS=OFF >/dev/null
cmake --build "$root/build/release" -j"$(nproc)" >/dev/null
run="$root/build/example-run"
rm -rf "$run" && mkdir -p "$run/TLink"
cd "$run"
"$root/build/release/analysis/catenscan" "$root/examples/hopf/trajectory/dump." hopf 6 2 300 0 10000 \
  --pairs pairs_hopf --network network_hopf --valence valence_hopf \
  --events events_hopf --lifetimes lifetimes_hopf --clusters clusters_hopf.
echo "--- linked pairs in LinkingMatrix_hopf (time n m lk):"
grep ' 1$' LinkingMatrix_hopf
echo "--- snapshot of the first frame:"
ls TLink
for f in pairs_hopf network_hopf valence_hopf events_hopf lifetimes_hopf; do
  echo "--- $f:"
  cat "$f"
done
echo "--- cluster dumps:"
ls clusters_hopf.*
