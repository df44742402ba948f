// The process-wide store of catenscan: run parameters, the current frame and
// its pair results. Every part of the program reads and writes these tables
// directly; they are sized once for the largest system and never allocated.
#pragma once

#include <cstdint>
#include <string>

// Capacities, fixed at build time. They come from the CMake cache variables
// CATENSCAN_NMAX and CATENSCAN_NBEADSMAX (analysis/CMakeLists.txt).
constexpr int Nmax = CATENSCAN_NMAX;
constexpr int NbeadsMax = CATENSCAN_NBEADSMAX;

static_assert(Nmax >= 1 && NbeadsMax >= 1, "capacities must be positive");

// Run parameters, set once from the command line.
extern int64_t Kmax;       // frames to process
extern int32_t N;          // rings per frame
extern int32_t Nbeads;     // beads per ring
extern int32_t Kstart;     // frame number of the first frame
extern int32_t DeltaT;     // simulation steps between stored frames
extern std::string filename;  // output tag (second argument)

// 0-based index of the current frame within the run.
extern int64_t k;

// Current frame: box edge lengths, unwrapped beads, ring centres of mass.
extern double Lx, Ly, Lz;
extern double position[Nmax][NbeadsMax][3];
extern double COMRing[Nmax][3];

// The beads of ring n in the current frame, as rows of (x, y, z).
inline double (*ringBeads(int n))[3] { return position[n]; }

// Pair results of the current frame: [n][m] = 1 for linked rings, n < m.
extern int32_t LinkingMap[Nmax][Nmax];
extern double TotalLinking;
