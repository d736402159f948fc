// Runs Orbisk_SEARCH a number of times on one adapter and prints, per run,
// how many modules it found and how long it took:
//
//   orbisk_search_probe ADAPTER-IPV4 [RUNS]   ->   "found=100 ms=312" per run
//
// The unprivileged search test runs it as another user (the library's
// socket then gets only what the kernel grants an ordinary user), and the
// benchmark figures in bench/README.md come from it.
#include "OrbiskCfgDll.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

int main(int argc, char** argv) {
    if (argc < 2 || std::strlen(argv[1]) > ORBISK_ADAPTER_IP_SIZE) {
        std::fprintf(stderr, "usage: orbisk_search_probe ADAPTER-IPV4 [RUNS]\n");
        return 2;
    }
    const int runs = argc > 2 ? std::atoi(argv[2]) : 1;
    unsigned char adapter[ORBISK_ADAPTER_IP_SIZE];
    std::memset(adapter, ' ', sizeof adapter);
    std::memcpy(adapter, argv[1], std::strlen(argv[1]));
    for (int i = 0; i < runs; ++i) {
        std::vector<unsigned char> table(ORBISK_TABLE_ENTRIES * ORBISK_ENTRY_SIZE, 0);
        const auto start = std::chrono::steady_clock::now();
        const short found = Orbisk_SEARCH(adapter, table.data());
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::steady_clock::now() - start)
                            .count();
        std::printf("found=%d ms=%lld\n", found, static_cast<long long>(ms));
        std::fflush(stdout);
    }
    return 0;
}
