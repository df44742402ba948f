#include "run_state.h"

int64_t Kmax = 0;
int32_t N = 0;
int32_t Nbeads = 0;
int32_t Kstart = 0;
int32_t DeltaT = 0;
std::string filename;

int64_t k = 0;

double Lx = 0, Ly = 0, Lz = 0;
double position[Nmax][NbeadsMax][3];
double COMRing[Nmax][3];

int32_t LinkingMap[Nmax][Nmax];
double TotalLinking = 0;
