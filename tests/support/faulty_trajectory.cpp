#include "faulty_trajectory.h"

#include <sstream>

#include "frames.h"
#include "random_rings.h"
#include "run_program.h"

namespace {

constexpr int rings = 16, beads = 32, frames = 10;

std::vector<Ring> ringsOfFrame(int f) {
    Random random(500 + static_cast<uint64_t>(f));
    std::vector<Ring> r;
    const double drift = 0.5 * f;
    r.push_back(circleXY(beads, 3, {-10, -10, 0}));
    r.push_back(circleXZ(beads, 3, {-7, -10, 0.7 * f}));  // unlinked from ring 0 from frame 5 on
    r.push_back(circleXY(beads, 3, {18.5, 5, 5}));      // its partner crosses x = 20
    r.push_back(reversed(circleXZ(beads, 3, {21.5 - 0.3 * drift, 5, 5})));
    r.push_back(circleYZ(beads, 2.5, {0, 12, -12}));
    r.push_back(circleXY(beads, 2.5, {0, 14.5 - 0.2 * drift, -12}));
    for (int n = 6; n < rings; ++n)
        r.push_back(randomWalk(random, beads, 1.0, {4.0 + (n % 3) + drift * 0.3, 1.5 * (n - 6) - 8, 8}));
    return r;
}

// Frame f as text, with the faults of the trajectory. Frame 3 of a file of
// its own ends half-way; in a file of several frames, where the records
// would run on into the next frame, a field of its 100th record is no
// number (the next frame is then found by its first line). By molecule, the
// second column is the mol column (ring n + 1) and ring 7 lacks its last
// five beads in every frame.
std::string frameOf(int f, bool ownFile, bool molecules) {
    const std::string whole = frameText(1000L * f, -20, 20, ringsOfFrame(f));
    std::istringstream in(whole);
    std::string line;
    for (int i = 0; i < 9; ++i) std::getline(in, line);  // the header
    std::vector<std::string> kept;
    while (std::getline(in, line)) {
        const long id = std::stol(line);
        const bool ring1 = id > beads && id <= 2 * beads;
        const bool ring6 = id == 6 * beads + 1 || id == 6 * beads + 9 || id == 6 * beads + 20;
        if (f == 5 && (ring1 || ring6)) continue;
        if (molecules && id > 8 * beads - 5 && id <= 8 * beads) continue;
        if (f == 3 && !ownFile && id == 100) line = "100 4 oops 0 0 0 0 0";
        kept.push_back(line);
    }
    std::string text = frameFromRecords(1000L * f, static_cast<long>(kept.size()), -20, 20, kept);
    if (molecules) {
        const std::string positional = "ITEM: ATOMS id type x y z ix iy iz";
        text.replace(text.find(positional), positional.size(), "ITEM: ATOMS id mol x y z ix iy iz");
    }
    if (f == 3 && ownFile) text.resize(text.size() / 2);
    return text;
}

}  // namespace

std::vector<std::string> writeFaultyTrajectory(const std::string& dir, TrajectoryForm form, bool molecules) {
    std::string datain;
    if (form == TrajectoryForm::stem) {
        for (int f = 0; f < frames; ++f)
            writeFile(dir + "/d" + (f ? std::to_string(f) + "000" : "0"), frameOf(f, true, molecules));
        datain = dir + "/d";
    } else if (form == TrajectoryForm::trajectory) {
        std::string all;
        for (int f = 0; f < frames; ++f) all += frameOf(f, false, molecules);
        writeFile(dir + "/traj.lammpstrj", all);
        datain = dir + "/traj.lammpstrj";
    } else {
        for (int part = 0; part * 3 < frames; ++part) {
            std::string text;
            for (int f = 3 * part; f < 3 * part + 3 && f < frames; ++f) text += frameOf(f, false, molecules);
            writeFile(dir + "/part." + std::to_string(part) + ".dump", text);
        }
        datain = dir + "/part.*.dump";
    }
    return {datain, "fault", std::to_string(frames + 1), std::to_string(rings), std::to_string(beads), "0", "1000"};
}

std::vector<std::string> everyPhysicsOutput() {
    return {"--pairs", "pairs.txt", "--network", "network.txt", "--valence", "valence.txt",
            "--events", "events.txt", "--lifetimes", "lifetimes.txt", "--clusters", "clusters"};
}
