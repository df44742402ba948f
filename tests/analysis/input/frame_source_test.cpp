// Frame sources as values: two of them read two trajectories side by side,
// each giving the frames it gives alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "faulty_trajectory.h"
#include "pipeline/frame_intake.h"
#include "input/frame_source.h"
#include "run_program.h"
#include "run_state.h"

namespace {

// The frame tables of the run state for one reader. A reader stages its
// frame into the run state, and a bead its frame lacks keeps the
// coordinates of that reader's last frame: each reader is given tables of
// its own, put in place around each of its calls.
struct ReaderTables {
    std::vector<std::array<double, 3>> first, second, centre, stagedCentres;
    std::vector<int32_t> sizes;
    std::vector<uint8_t> marks;
    double (*current)[3] = nullptr;
    double (*staged)[3] = nullptr;
    double (*centres)[3] = nullptr;
    double (*stagedCentresAt)[3] = nullptr;
    double length[3] = {0, 0, 0}, stagedLengths[3] = {0, 0, 0};

    ReaderTables() {
        const size_t rows = static_cast<size_t>(N) * static_cast<size_t>(Nbeads);
        first.assign(rows, {0, 0, 0});
        second.assign(rows, {0, 0, 0});
        centre.assign(static_cast<size_t>(N), {0, 0, 0});
        stagedCentres.assign(static_cast<size_t>(N), {0, 0, 0});
        sizes.assign(static_cast<size_t>(N), Nbeads);
        marks.assign(rows, 0);
        current = reinterpret_cast<double (*)[3]>(first.data());
        staged = reinterpret_cast<double (*)[3]>(second.data());
        centres = reinterpret_cast<double (*)[3]>(centre.data());
        stagedCentresAt = reinterpret_cast<double (*)[3]>(stagedCentres.data());
    }
    void install() const {
        position = current;
        stagedPosition = staged;
        COMRing = centres;
        stagedCentre = stagedCentresAt;
        ringSize = const_cast<int32_t*>(sizes.data());
        beadMarks = const_cast<uint8_t*>(marks.data());
        Lx = length[0];
        Ly = length[1];
        Lz = length[2];
        std::copy(stagedLengths, stagedLengths + 3, stagedLength);
    }
    // Takes back what the reader left (a commit exchanges the tables).
    void keep() {
        current = position;
        staged = stagedPosition;
        centres = COMRing;
        stagedCentresAt = stagedCentre;
        length[0] = Lx;
        length[1] = Ly;
        length[2] = Lz;
        std::copy(stagedLength, stagedLength + 3, stagedLengths);
    }
};

// The run state's own tables, put back at the end.
struct HeldRunState {
    double (*p)[3] = position, (*s)[3] = stagedPosition, (*c)[3] = COMRing, (*sc)[3] = stagedCentre;
    int32_t* sizes = ringSize;
    uint8_t* marks = beadMarks;
    int32_t rings = N, beads = Nbeads;
    ~HeldRunState() {
        position = p;
        stagedPosition = s;
        COMRing = c;
        stagedCentre = sc;
        ringSize = sizes;
        beadMarks = marks;
        N = rings;
        Nbeads = beads;
    }
};

// One reader: its intake (the source within) and its tables.
struct Reader {
    ringtools::FrameIntake intake;
    ReaderTables tables;
    bool ended = false;
};

// What a frame taken in gives: the intake's lines, notes and state, and
// once taken over, the current frame of the run state.
struct Taken {
    std::string lines, notes, file;
    Intake state = Intake::absent;
    int64_t malformed = 0, timestep = 0;
    std::vector<int32_t> sizes;
    std::vector<double> values;  // beads ring by ring, centres, box lengths
    bool operator==(const Taken& o) const {
        return lines == o.lines && notes == o.notes && file == o.file && state == o.state &&
               malformed == o.malformed && timestep == o.timestep && sizes == o.sizes && values == o.values;
    }
};

void openReader(Reader& r, const std::string& datain, int32_t deltaT, RingRule rule) {
    r.tables.install();
    std::string reason;
    ASSERT_TRUE(openFrameSource(r.intake.source, datain, 0, deltaT, reason)) << reason;
    r.intake.source.rings.rule = rule;
    r.tables.keep();
}

// Frame k of r, as the program's loop takes it (census off, no read-ahead).
void takeNext(Reader& r, int64_t k, std::vector<Taken>& log) {
    r.tables.install();
    FrameIn in;
    takeFrame(r.intake, k, in);
    Taken t;
    t.lines = in.lines;
    t.notes = in.notes;
    t.file = in.file;
    t.state = in.state;
    t.malformed = in.malformed;
    t.timestep = in.header.timestep;
    if (in.state == Intake::staged) {
        commitStagedFrame();
        t.sizes.assign(ringSize, ringSize + N);
        for (int n = 0; n < N; ++n)
            for (int j = 0; j < ringSize[n]; ++j) t.values.insert(t.values.end(), ringBeads(n)[j], ringBeads(n)[j] + 3);
        for (int n = 0; n < N; ++n) t.values.insert(t.values.end(), COMRing[n], COMRing[n] + 3);
        t.values.insert(t.values.end(), {Lx, Ly, Lz});
    }
    if (in.state == Intake::absent) {
        r.ended = true;
        t.lines += closeFrameSource(r.intake.source);
    }
    r.tables.keep();
    log.push_back(t);
}

TEST(FrameSourceValues, TwoSourcesReadInTurnGiveWhatEachGivesAlone) {
    const HeldRunState held;
    const std::string dir = makeScratchDir();
    const std::string a = dir + "/a", b = dir + "/b";
    std::filesystem::create_directories(a);
    std::filesystem::create_directories(b);
    // A: one file, rings by atom id, every 1000 steps: a malformed frame,
    // one that lacks beads (they keep the last frame's), the last one
    // missing. B: three frames a file, rings by molecule (ring 7 of 27
    // beads), every 2000 steps: frames at other steps passed over.
    const std::vector<std::string> argsA = writeFaultyTrajectory(a, TrajectoryForm::trajectory);
    const std::vector<std::string> argsB = writeFaultyTrajectory(b, TrajectoryForm::pattern, true);
    N = std::stoi(argsA[3]);
    Nbeads = std::stoi(argsA[4]);
    const int frames = std::stoi(argsA[2]);

    auto alone = [&](const std::string& datain, int32_t deltaT, RingRule rule) {
        Reader r;
        std::vector<Taken> log;
        openReader(r, datain, deltaT, rule);
        for (int64_t k = 0; k < frames && !r.ended; ++k) takeNext(r, k, log);
        return log;
    };
    const std::vector<Taken> loneA = alone(argsA[0], 1000, RingRule::byId);
    const std::vector<Taken> loneB = alone(argsB[0], 2000, RingRule::byMolecule);

    Reader ra, rb;
    std::vector<Taken> logA, logB;
    openReader(ra, argsA[0], 1000, RingRule::byId);
    openReader(rb, argsB[0], 2000, RingRule::byMolecule);
    for (int64_t k = 0; k < frames && !(ra.ended && rb.ended); ++k) {
        if (!ra.ended) takeNext(ra, k, logA);
        if (!rb.ended) takeNext(rb, k, logB);
    }
    ASSERT_EQ(logA.size(), loneA.size());
    ASSERT_EQ(logB.size(), loneB.size());
    for (size_t i = 0; i < logA.size(); ++i) EXPECT_TRUE(logA[i] == loneA[i]) << "A, frame " << i << ":\n" << logA[i].lines;
    for (size_t i = 0; i < logB.size(); ++i) EXPECT_TRUE(logB[i] == loneB[i]) << "B, frame " << i << ":\n" << logB[i].lines;

    // The two are different readings: A has 10 frames (3 malformed), B 5,
    // with rings of their own sizes.
    ASSERT_EQ(loneA.size(), 11u);
    ASSERT_EQ(loneB.size(), 6u);
    EXPECT_EQ(loneA[3].state, Intake::malformed);
    EXPECT_EQ(loneA[10].state, Intake::absent);
    EXPECT_EQ(loneB[5].state, Intake::absent);
    EXPECT_EQ(loneB[2].timestep, 4000);
    EXPECT_EQ(loneA[2].timestep, 2000);
    EXPECT_EQ(loneA[0].sizes[7], 32);
    EXPECT_EQ(loneB[0].sizes[7], 27);
    EXPECT_NE(loneA[2].values, loneB[1].values);  // both at step 2000, rings numbered otherwise
    removeTree(dir);
}

}  // namespace
