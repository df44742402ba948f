#include "geometry/periodic_image.h"

#include <cmath>

double imageCount(double centreDifference, double boxLength) {
    const double q = std::round(centreDifference / boxLength);
    // A zero box length gives an infinite or undefined quotient: no shift.
    if (!std::isfinite(q)) return 0;
    // Counts are whole numbers; +0 keeps the sign of zero coordinates intact
    // when the count is subtracted.
    return q == 0 ? 0.0 : q;
}

void nearestImage(const double* centreN, const double* centreM, const double* box, double* counts, double* shift) {
    for (int c = 0; c < 3; ++c) {
        counts[c] = imageCount(centreM[c] - centreN[c], box[c]);
        shift[c] = counts[c] * box[c];
    }
}

void shiftRing(const double (*ring)[3], int n, const double* shift, double (*out)[3]) {
    for (int i = 0; i < n; ++i)
        for (int c = 0; c < 3; ++c) out[i][c] = ring[i][c] - shift[c];
}
