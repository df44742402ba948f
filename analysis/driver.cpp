#include "driver.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iomanip>
#include <iostream>
#include <limits>
#include <new>
#include <vector>

#include "console.h"
#include "file_pattern.h"
#include "frame_loop.h"
#include "frame_source.h"
#include "matrix_file.h"
#include "measurements.h"
#include "number_tokens.h"
#include "output_names.h"
#include "pair_scan.h"
#include "ring_map.h"
#include "run_state.h"
#include "snapshot_writer.h"
#include "thread_team.h"
#include "topology_file.h"

bool convertArgument(const char* text, int32_t& value) {
    const char* p = text;
    while (isBlankChar(*p)) ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = (*p++ == '-');
    int64_t magnitude = 0;
    const int64_t limit = negative ? -static_cast<int64_t>(std::numeric_limits<int32_t>::min())
                                   : std::numeric_limits<int32_t>::max();
    for (; *p >= '0' && *p <= '9'; ++p) {
        magnitude = magnitude * 10 + (*p - '0');
        if (magnitude > limit) return false;
    }
    value = static_cast<int32_t>(negative ? -magnitude : magnitude);
    return true;
}

static const char* const usageLine =
    "Write argv[1]: datain; argv[2] = dataout; argv[3]=Tmax; argv[4]=N; argv[5]=Nbeads; "
    "argv[6]=Kstart argv[7]=DeltaT";

static const char* const argumentName[8] = {"", "datain", "dataout", "Tmax", "N", "Nbeads", "Kstart", "DeltaT"};

// Converts argument index, echoing it under label; refuses values that do
// not fit 32 bits.
static bool takeArgument(char** argv, int index, const char* label, int32_t& value) {
    if (!convertArgument(argv[index], value)) {
        std::cout << "argument " << argumentName[index] << " \"" << argv[index]
                  << "\" does not fit a signed 32-bit integer (-2147483648 to 2147483647)" << std::endl;
        return false;
    }
    std::cout << label << value << std::endl;
    return true;
}

static bool inRange(int index, int32_t value, int32_t lo, int32_t hi) {
    if (value >= lo && value <= hi) return true;
    std::cout << "argument " << argumentName[index] << " = " << value << " is out of range: allowed " << lo
              << " to " << hi << std::endl;
    return false;
}

static const char* const optionsLine =
    "options after the seven arguments: --threads N (the pair scan on N threads, 0: every processor), "
    "--literal (every pair through the straightforward Gauss sum), "
    "--matrix full|linked|none (every line of the matrix file, those of linked pairs, or no file), "
    "--images nearest|all (ring m at the image nearest ring n, or at every translate within reach)";
static const char* const outputsLine =
    "physics outputs: --pairs FILE, --network FILE, --valence FILE, --events FILE, --lifetimes FILE, "
    "--clusters STEM";

static const char* const helpText =
    "catenscan: which pairs of ring polymers are linked, frame by frame, in LAMMPS text dumps\n"
    "\n"
    "usage: catenscan datain dataout Tmax N Nbeads Kstart DeltaT [options]\n"
    "\n"
    "  datain   where the frames are, one of:\n"
    "             a stem, e.g. run/dump. : frame f is the file run/dump.<f x DeltaT> (DeltaT 100, 1000\n"
    "               or 10000; frame 0 is run/dump.0), one frame per file\n"
    "             a pattern with one *, e.g. 'rings.*.gz' or 'traj*.lammpstrj': every file that matches,\n"
    "               in the order of the number where the * stands (zero padding allowed)\n"
    "             a trajectory file, e.g. traj.lammpstrj: an existing file whose stem-rule file for\n"
    "               frame Kstart does not exist, frame after frame\n"
    "           in a pattern or a trajectory file each file holds one frame or many, and frame f is the\n"
    "           frame whose TIMESTEP is f x DeltaT; every file may be gzip- or zstd-compressed\n"
    "  dataout  tag of the output files LinkingMatrix_<dataout> and TLink/LinkedConfigs_<dataout>-...\n"
    "  Tmax     number of frames to process at most\n"
    "  N        rings per frame\n"
    "  Nbeads   beads per ring (with --rings mol or --topology: the largest ring size allowed)\n"
    "  Kstart   frame number of the first frame\n"
    "  DeltaT   simulation steps between frames; with a pattern or a trajectory file any value from 1,\n"
    "           or 0 for every frame as it comes (frame f is the f-th frame, from 0, in rising step order)\n"
    "\n"
    "atom columns: id type x y z ix iy iz by position; any other list of LAMMPS attribute names by name\n"
    "(xu yu zu; x y z with ix iy iz; xs ys zs with ix iy iz; xsu ysu zsu; x y z or xs ys zs alone,\n"
    "then each ring is unwrapped along its bonds). Bead j of ring i is atom i x Nbeads + j + 1, unless\n"
    "--rings or --topology says otherwise.\n"
    "\n"
    "options after the seven arguments:\n"
    "  --threads N      the pair scan on N threads (0: every processor)\n"
    "  --literal        every pair through the straightforward Gauss sum\n"
    "  --matrix full|linked|none  every line of the matrix file (default), the lines of linked pairs\n"
    "                   only, or no matrix file\n"
    "  --images nearest|all  each pair with ring m at the image nearest ring n (default), or at every\n"
    "                   translate within reach of ring n, a ring with its own translates too (README)\n"
    "  --rings mol      rings are molecules 1 to N of the mol column, beads in the order of their atom ids\n"
    "                   (as in the first frame read); --rings id is the default numbering\n"
    "  --topology FILE  rings and bead order from the Bonds of the LAMMPS data file FILE (every molecule\n"
    "                   whose bonds form one closed cycle; rings numbered by their lowest atom id)\n"
    "  --pairs FILE, --network FILE, --valence FILE, --events FILE, --lifetimes FILE, --clusters STEM\n"
    "                   physics outputs, from the exact linking numbers of the polygons: linked pairs,\n"
    "                   the network and its percolation, valences, link events, lifetimes, cluster\n"
    "                   snapshots (README)\n"
    "  --quiet          no warnings on standard error (a ring model that looks wrong, snapshots that\n"
    "                   cannot be written, pairs that the nearest image may have missed), no progress line\n"
    "  --help, -h       this text; --version: the version (each as the only argument)\n";

constexpr int32_t threadLimit = 4096;

// Looking at the file system leaves errno as it was: the console reports a
// failed write by it.
static bool pathExists(const char* path) {
    const int saved = errno;
    struct stat s;
    const bool there = ::stat(path, &s) == 0;
    errno = saved;
    return there;
}

static bool isDirectory(const std::string& path) {
    struct stat s;
    return ::stat(path.c_str(), &s) == 0 && S_ISDIR(s.st_mode);
}

// The directory that a file name (or a stem) puts its files in.
static std::string directoryOf(const std::string& name) {
    const size_t slash = name.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : name.substr(0, slash);
}

// The value of a file option: a name that is not empty, not another option,
// not a directory (a stem may name one: its files go beside it), in a
// directory that exists. False, with a message, otherwise.
static bool takeFileName(int argc, char** argv, int& i, bool stem, std::string& name) {
    const std::string option = argv[i];
    const char* what = stem ? "a file-name stem" : "a file name";
    const char* text = (i + 1 < argc) ? argv[i + 1] : nullptr;
    std::string problem;
    if (!text) {
        std::cout << "option " << option << " needs " << what << std::endl;
        return false;
    }
    const std::string value = text;
    const std::string shown = quoteToken(text, text + value.size());
    if (value.empty() || value.rfind("--", 0) == 0) problem = ", not " + shown;
    else if (!stem && isDirectory(value)) problem = ", not the directory " + shown;
    else if (stem && value.find('*') != std::string::npos && value.find('/', value.find('*')) != std::string::npos)
        problem = " whose * stands in the file name, not " + shown;  // the dumps' directory is fixed
    else if (!isDirectory(directoryOf(value))) problem = " in a directory that exists, not " + shown;
    if (!problem.empty()) {
        std::cout << "option " << option << " needs " << what << problem << std::endl;
        return false;
    }
    name = value;
    ++i;
    return true;
}

// Every option catenscan takes after the seven arguments.
static const char* const optionNames[] = {"--threads", "--literal", "--matrix",    "--images", "--pairs",
                                          "--network", "--valence", "--events",    "--lifetimes",
                                          "--clusters", "--rings",  "--topology", "--quiet"};

// Edits (insertions, deletions, substitutions, swaps of neighbours) that
// turn a into b: how far a typing slip is from the option meant.
static size_t editDistance(const std::string& a, const std::string& b) {
    std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
    for (size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
    for (size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
    for (size_t i = 1; i <= a.size(); ++i)
        for (size_t j = 1; j <= b.size(); ++j) {
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] != b[j - 1])});
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    return d[a.size()][b.size()];
}

// The option a misspelt word most likely stands for: the nearest by edits
// (at most a third of the word's letters after the dashes), or the one it
// begins; "" when none is near.
static std::string nearestOption(const std::string& word) {
    std::string best;
    size_t bestDistance = std::max<size_t>(1, (word.size() - 2) / 3) + 1;
    for (const char* name : optionNames) {
        const std::string option = name;
        const size_t distance = editDistance(word, option);
        if (distance < bestDistance) {
            best = option;
            bestDistance = distance;
        }
    }
    if (best.empty() && word.size() > 3) {
        for (const char* name : optionNames)
            if (std::string(name).rfind(word, 0) == 0) return name;
    }
    return best;
}

static bool isOptionName(const std::string& word) {
    for (const char* name : optionNames)
        if (word == name) return true;
    return word == "--help" || word == "-h" || word == "--version";
}

// The outputs that the options ask for, kept here until the run's writers
// are made from them.
static MatrixLines matrixLines = MatrixLines::full;
static MeasureFiles measureFiles;

// How the rings of a run are found in its frames.
struct RingSettings {
    RingRule rule = RingRule::byId;
    std::string topology;  // with RingRule::byTopology
};

// The value after option i, quoted for a message (", not \"...\""), or ""
// when there is none.
static std::string notValue(const char* text) {
    if (!text) return "";
    return ", not " + quoteToken(text, text + std::strlen(text));
}

// Options after the seven positional arguments. Other words there are
// ignored, but a word that starts with -- and is no option is refused: a
// misspelt option would otherwise pass for a run without it. False, with a
// message, for a malformed or unknown option.
static bool takeOptions(int argc, char** argv, ScanSettings& settings, RingSettings& rings) {
    settings = ScanSettings();
    matrixLines = MatrixLines::full;
    rings = RingSettings();
    bool molecules = false, topology = false;
    measureFiles = MeasureFiles();
    MeasureFiles& files = measureFiles;
    const std::pair<const char*, std::string*> fileOptions[] = {
        {"--pairs", &files.pairs},         {"--network", &files.network},     {"--valence", &files.valence},
        {"--events", &files.events},       {"--lifetimes", &files.lifetimes}, {"--clusters", &files.clusters}};
    for (int i = 8; i < argc; ++i) {
        const std::string option = argv[i];
        const char* text = (i + 1 < argc) ? argv[i + 1] : nullptr;
        bool taken = false;
        for (const auto& f : fileOptions) {
            if (option != f.first) continue;
            if (!takeFileName(argc, argv, i, f.second == &files.clusters, *f.second)) return false;
            taken = true;
            break;
        }
        if (taken) continue;
        if (option == "--literal") {
            settings.literal = true;
        } else if (option == "--matrix") {
            const std::string value = text ? text : "";
            if (value == "full") matrixLines = MatrixLines::full;
            else if (value == "linked") matrixLines = MatrixLines::linked;
            else if (value == "none") matrixLines = MatrixLines::none;
            else {
                std::cout << "option --matrix needs full, linked or none";
                if (text) std::cout << ", not " << quoteToken(text, text + std::strlen(text));
                std::cout << std::endl;
                return false;
            }
            ++i;
        } else if (option == "--images") {
            const std::string value = text ? text : "";
            if (value != "nearest" && value != "all") {
                std::cout << "option --images needs nearest or all" << notValue(text) << std::endl;
                return false;
            }
            settings.everyImage = value == "all";
            ++i;
        } else if (option == "--threads") {
            int32_t value = -1;
            bool digits = text && *text;
            for (const char* p = text; digits && *p; ++p) digits = (*p >= '0' && *p <= '9');
            if (digits && (!convertArgument(text, value) || value > threadLimit)) value = -1;
            if (!digits || value < 0) {
                std::cout << "option --threads needs a whole number of threads from 0 to " << threadLimit
                          << " (0: every processor)" << notValue(text) << std::endl;
                return false;
            }
            settings.threads = value == 0 ? availableProcessors() : value;
            ++i;
        } else if (option == "--rings") {
            const std::string word = text ? text : "";
            if (!text || (word != "mol" && word != "id")) {
                std::cout << "option --rings needs mol (rings are the molecules of the mol column) or id (bead j "
                             "of ring i is atom i x Nbeads + j + 1)"
                          << notValue(text) << std::endl;
                return false;
            }
            molecules = word == "mol";
            ++i;
        } else if (option == "--topology") {
            if (!text) {
                std::cout << "option --topology needs a LAMMPS data file" << std::endl;
                return false;
            }
            topology = true;
            rings.topology = text;
            ++i;
        } else if (option == "--quiet") {
            settings.quiet = true;
        } else if (option.rfind("--", 0) == 0) {
            const std::string near = nearestOption(option);
            std::cout << "unknown option " << quoteToken(option.data(), option.data() + option.size()) << " ("
                      << (near.empty() ? std::string("catenscan --help lists the options")
                                       : "did you mean " + near + "?")
                      << ")" << std::endl;
            return false;
        }
    }
    if (molecules && topology) {
        std::cout << "options --rings mol and --topology cannot be used together: each says what the rings are"
                  << std::endl;
        return false;
    }
    rings.rule = molecules ? RingRule::byMolecule : topology ? RingRule::byTopology : RingRule::byId;
    // The physics outputs take the exact linking numbers of the polygons;
    // the criterion on the Gauss sum needs only whether its number is zero.
    settings.exact = !files.pairs.empty() || !files.network.empty() || !files.valence.empty() ||
                     !files.events.empty() || !files.lifetimes.empty() || !files.clusters.empty();
    return true;
}

// Every name the run writes against what it reads and against each other,
// before any file is created.
static bool outputsRefused(const std::string& datain, const std::string& dataout, const RingSettings& rings) {
    RunNames names;
    names.stem = frameSourceForm() == SourceForm::stem;
    names.datain = datain;
    names.deltaT = DeltaT;
    std::string unused;
    if (frameSourceForm() == SourceForm::pattern) expandPattern(datain, names.frameFiles, unused);
    else if (frameSourceForm() == SourceForm::trajectory) names.frameFiles.push_back(datain);
    if (rings.rule == RingRule::byTopology) names.topology = rings.topology;
    if (matrixLines != MatrixLines::none) names.matrix = "LinkingMatrix_" + dataout;
    const MeasureFiles& m = measureFiles;
    for (const auto& [option, name] : {std::pair<const char*, const std::string*>{"--pairs", &m.pairs},
                                       {"--network", &m.network},
                                       {"--valence", &m.valence},
                                       {"--events", &m.events},
                                       {"--lifetimes", &m.lifetimes}})
        if (!name->empty()) names.files.emplace_back(option, *name);
    names.clusters = m.clusters;
    names.snapshots = ringtools::snapshotPrefix(dataout);
    std::string reason;
    if (outputsApart(names, reason)) return false;
    std::cout << reason << std::endl;
    return true;
}

int runAnalysis(int argc, char** argv) {
    takeConsole();
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::cout << helpText << std::flush;
        return consoleWritten() ? 0 : 1;
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::cout << "catenscan (ringtools) " << RINGTOOLS_VERSION << std::endl;
        return consoleWritten() ? 0 : 1;
    }
    std::cout << usageLine << std::endl;
    // An option put before the seven arguments is read as datain.
    if (argc >= 2 && isOptionName(argv[1]) && !pathExists(argv[1]))
        std::cerr << "catenscan: datain is \"" << argv[1]
                  << "\", an option's name, and no file of that name exists: options come after the seven "
                     "arguments (catenscan datain dataout Tmax N Nbeads Kstart DeltaT [options])"
                  << std::endl;
    if (argc < 8) {
        std::cout << "missing arguments:";
        for (int i = argc < 1 ? 1 : argc; i < 8; ++i) std::cout << ' ' << argumentName[i];
        std::cout << " (catenscan needs datain dataout Tmax N Nbeads Kstart DeltaT)" << std::endl;
        std::cout << optionsLine << std::endl;
        std::cout << outputsLine << std::endl;
        return 2;
    }

    int32_t frames = 0;
    if (!takeArgument(argv, 3, "Num of files to convert:", frames)) return 2;
    Kmax = frames;
    if (!takeArgument(argv, 4, "Number of Polymers:", N)) return 2;
    if (!takeArgument(argv, 5, "Number of Beads in each polymer:", Nbeads)) return 2;
    if (!takeArgument(argv, 6, "Start frame:", Kstart)) return 2;
    if (!takeArgument(argv, 7, "DeltaT:", DeltaT)) return 2;
    const int32_t most = std::numeric_limits<int32_t>::max();
    if (!inRange(4, N, 0, most) || !inRange(5, Nbeads, 1, most)) return 2;
    ScanSettings settings;
    RingSettings rings;
    if (!takeOptions(argc, argv, settings, rings)) return 2;
    std::string refusal;
    if (!openFrameSource(argv[1], Kstart, DeltaT, refusal)) {
        std::cout << refusal << std::endl;
        return 2;
    }
    std::vector<std::vector<int64_t>> topologyRings;
    if (rings.rule == RingRule::byTopology && !readTopologyRings(rings.topology, N, Nbeads, topologyRings, refusal)) {
        std::cout << "option --topology: " << refusal << std::endl;
        return 2;
    }
    if (outputsRefused(argv[1], argv[2], rings)) return 2;
    if (!allocateTables()) {
        const size_t bytes = tableBytes(N, Nbeads);
        std::cout << "the tables of " << N << " rings of " << Nbeads << " beads need ";
        if (bytes == 0) std::cout << "more memory than can be addressed";
        else std::cout << bytes << " bytes (" << std::fixed << std::setprecision(1) << bytes / 1e9 << " GB)";
        std::cout << ", which cannot be allocated" << std::endl;
        return 2;
    }
    ringRule = rings.rule;
    forgetRings();
    if (ringRule == RingRule::byTopology) setRings(topologyRings);
    // Every buffer of the scan is sized now, before any file is created.
    try {
        prepareScan(settings);
    } catch (const std::bad_alloc&) {
        std::cout << "cannot allocate the working memory of the pair scan on " << settings.threads << " threads"
                  << std::endl;
        return 1;
    }
    if (!consoleWritten()) return 1;

    // Every file is opened before any is emptied: one that cannot be opened
    // ends the run with the others as they were.
    RunOutputs outputs;
    outputs.matrix.lines = matrixLines;
    outputs.measurements.files = measureFiles;
    outputs.snapshots.dataout = argv[2];
    outputs.snapshots.quiet = settings.quiet;
    if (!ringtools::openMatrixFile(outputs.matrix, argv[2])) return 1;
    if (!ringtools::openMeasurements(outputs.measurements)) {
        abandonLineFile(outputs.matrix.file);
        return 1;
    }
    if (!ringtools::startMatrixFile(outputs.matrix) || !ringtools::startMeasurements(outputs.measurements)) return 1;
    filename = argv[2];
    const int status = runFrames(outputs, settings);
    closeLineFile(outputs.matrix.file);
    return status;
}
