// The periodic box: how far ring m must move, in whole box lengths, to sit
// next to ring n, and the ring so moved.
#pragma once

// Whole box periods by which ring m must move to sit next to ring n along
// one axis: the centre difference over the box length, rounded half away
// from zero. No shift when the box length is zero.
double imageCount(double centreDifference, double boxLength);

// The image counts (whole numbers, as doubles) and the shift (count times
// box length) per axis that bring the ring centred at centreM next to the
// ring centred at centreN in the box of edge lengths box.
void nearestImage(const double* centreN, const double* centreM, const double* box, double* counts, double* shift);

// The n beads of ring moved by -shift into out.
void shiftRing(const double (*ring)[3], int n, const double* shift, double (*out)[3]);
