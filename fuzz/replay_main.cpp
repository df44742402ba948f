// Runs every file of the given corpus directories through the fuzz target
// once: the regression check of the fuzzing corpus in ordinary builds.
#include <dirent.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int*, char***);
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

int main(int argc, char** argv) {
    std::vector<std::string> files;
    for (int a = 1; a < argc; ++a) {
        DIR* d = opendir(argv[a]);
        if (!d) {
            std::fprintf(stderr, "cannot open corpus %s\n", argv[a]);
            return 1;
        }
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.') files.push_back(std::string(argv[a]) + "/" + e->d_name);
        closedir(d);
    }
    std::sort(files.begin(), files.end());
    LLVMFuzzerInitialize(&argc, &argv);
    for (const auto& name : files) {
        std::ifstream in(name, std::ios::binary);
        const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    }
    std::fprintf(stderr, "replayed %zu inputs\n", files.size());
    return files.empty() ? 1 : 0;
}
