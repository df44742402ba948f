#include "run_state_loader.h"

#include "run_state.h"

void loadRings(const std::vector<Ring>& rings, double box) {
    N = static_cast<int32_t>(rings.size());
    Nbeads = rings.empty() ? 1 : static_cast<int32_t>(rings[0].size());
    Lx = Ly = Lz = box;
    k = 1;
    allocateTables();
    for (int n = 0; n < N; ++n) {
        COMRing[n][0] = COMRing[n][1] = COMRing[n][2] = 0;
        for (int i = 0; i < Nbeads; ++i)
            for (int c = 0; c < 3; ++c) {
                ringBeads(n)[i][c] = rings[n][i][c];
                COMRing[n][c] += rings[n][i][c] / Nbeads;
            }
    }
}
