#include "frames.h"

#include <unistd.h>

#include <cmath>
#include <fstream>
#include <stdexcept>
#include <cstdio>

Ring circleXY(int n, double r, Bead c) {
    Ring ring;
    for (int j = 0; j < n; ++j) {
        const double a = 2 * M_PI * j / n;
        ring.push_back({c[0] + r * std::cos(a), c[1] + r * std::sin(a), c[2]});
    }
    return ring;
}

Ring circleXZ(int n, double r, Bead c) {
    Ring ring;
    for (int j = 0; j < n; ++j) {
        const double a = 2 * M_PI * j / n;
        ring.push_back({c[0] + r * std::cos(a), c[1], c[2] + r * std::sin(a)});
    }
    return ring;
}

Ring circleYZ(int n, double r, Bead c) {
    Ring ring;
    for (int j = 0; j < n; ++j) {
        const double a = 2 * M_PI * j / n;
        ring.push_back({c[0], c[1] + r * std::cos(a), c[2] + r * std::sin(a)});
    }
    return ring;
}

Ring shifted(const Ring& ring, Bead by) {
    Ring out = ring;
    for (auto& b : out)
        for (int c = 0; c < 3; ++c) b[c] += by[c];
    return out;
}

Ring closedWalk(const std::vector<Bead>& steps, Bead c) {
    const int n = static_cast<int>(steps.size());
    Bead mean{0, 0, 0};
    for (const auto& s : steps)
        for (int k = 0; k < 3; ++k) mean[k] += s[k] / n;
    Ring r(n);
    Bead p{0, 0, 0}, centre{0, 0, 0};
    for (int i = 0; i < n; ++i) {
        r[i] = p;
        for (int k = 0; k < 3; ++k) {
            centre[k] += p[k] / n;
            p[k] += steps[i][k] - mean[k];
        }
    }
    return shifted(r, {c[0] - centre[0], c[1] - centre[1], c[2] - centre[2]});
}

Ring reversed(const Ring& ring) { return Ring(ring.rbegin(), ring.rend()); }

Ring torusComponent(int n, int q, int k, double R, double r, Bead c) {
    Ring ring(n);
    for (int i = 0; i < n; ++i) {
        const double t = 2 * M_PI * i / n, phi = q * t + M_PI * k;
        const double w = R + r * std::cos(phi);
        ring[i] = {c[0] + w * std::cos(t), c[1] + w * std::sin(t), c[2] + r * std::sin(phi)};
    }
    return ring;
}

const std::vector<std::string>& linkedSquares() {
    static const std::vector<std::string> records = {
        "1 1 12 10 10 0 0 0", "2 1 10 12 10 0 0 0", "3 1 8 10 10 0 0 0", "4 1 10 8 10 0 0 0",
        "5 2 1 10 10 2 0 0",  "6 2 12 10 12 1 0 0", "7 2 10 10 10 1 0 0", "8 2 12 10 8 1 0 0"};
    return records;
}

std::string frameFromRecords(long step, long count, double lo, double hi,
                             const std::vector<std::string>& records) {
    char bounds[128];
    std::snprintf(bounds, sizeof bounds, "%.16e %.16e\n", lo, hi);
    std::string s = "ITEM: TIMESTEP\n" + std::to_string(step) + "\nITEM: NUMBER OF ATOMS\n" +
                    std::to_string(count) + "\nITEM: BOX BOUNDS pp pp pp\n";
    for (int a = 0; a < 3; ++a) s += bounds;
    s += "ITEM: ATOMS id type x y z ix iy iz\n";
    for (const auto& r : records) s += r + "\n";
    return s;
}

std::string frameText(long step, double lo, double hi, const std::vector<Ring>& rings) {
    const double low[3] = {lo, lo, lo}, high[3] = {hi, hi, hi};
    return frameTextInBox(step, low, high, rings);
}

std::string frameTextInBox(long step, const double* lo, const double* hi, const std::vector<Ring>& rings) {
    std::vector<std::string> records;
    long id = 1;
    for (size_t n = 0; n < rings.size(); ++n) {
        for (const auto& u : rings[n]) {
            char line[256];
            double x[3];
            long image[3];
            for (int c = 0; c < 3; ++c) {
                const double box = hi[c] - lo[c];
                image[c] = static_cast<long>(std::floor((u[c] - lo[c]) / box));
                x[c] = u[c] - image[c] * box;
            }
            std::snprintf(line, sizeof line, "%ld %zu %.17g %.17g %.17g %ld %ld %ld", id++, n + 1, x[0], x[1], x[2],
                          image[0], image[1], image[2]);
            records.push_back(line);
        }
    }
    std::string s = "ITEM: TIMESTEP\n" + std::to_string(step) + "\nITEM: NUMBER OF ATOMS\n" + std::to_string(id - 1) +
                    "\nITEM: BOX BOUNDS pp pp pp\n";
    for (int a = 0; a < 3; ++a) {
        char bounds[128];
        std::snprintf(bounds, sizeof bounds, "%.16e %.16e\n", lo[a], hi[a]);
        s += bounds;
    }
    s += "ITEM: ATOMS id type x y z ix iy iz\n";
    for (const auto& r : records) s += r + "\n";
    return s;
}

void writeLongRun(const std::string& dir, int rings, int frames) {
    std::vector<Ring> layout;
    for (int n = 0; n < rings; ++n) layout.push_back(circleXY(10, 1.0, {5.0 * (n % 8), 5.0 * (n / 8), 0}));
    std::ofstream(dir + "/frame") << frameText(0, -50, 50, layout);
    for (int f = 0; f < frames; ++f)
        if (symlink("frame", (dir + "/d" + (f ? std::to_string(f) + "00" : "0")).c_str()) != 0)
            throw std::runtime_error("cannot link the frames of a long run in " + dir);
}
