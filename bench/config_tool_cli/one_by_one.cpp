// The baseline of the quillon-cli benchmark: the same calls that `apply`
// makes for each module (read, write, read back), made one after another by
// the simplest loop, straight into OrbiskCfgDll.
//
//   quillon_cli_one_by_one ADAPTER-IP COUNT PORT-BASE
//
// Module i (02-4F-52-00-00-01 upward, the simulator's generated modules) gets
// port 1's local port PORT-BASE + i. Prints "checked N/COUNT"; exit status 0
// when all are checked.
#include "OrbiskCfgDll.h"
#include "module_config.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s ADAPTER-IP COUNT PORT-BASE\n", argv[0]);
        return 2;
    }
    std::array<unsigned char, 16> adapter;
    adapter.fill(' ');
    const std::string ip = argv[1];
    std::memcpy(adapter.data(), ip.data(), std::min<std::size_t>(ip.size(), 16));
    const std::array<unsigned char, 6> adapterMac{0x02, 0x00, 0x00, 0x77, 0x00, 0x01};
    const int count = std::atoi(argv[2]);
    const int base = std::atoi(argv[3]);
    int checked = 0;
    for (int i = 1; i <= count; ++i) {
        const std::array<unsigned char, 6> mac{0x02,
                                               0x4F,
                                               0x52,
                                               0x00,
                                               static_cast<unsigned char>(i >> 8),
                                               static_cast<unsigned char>(i & 0xFF)};
        std::array<unsigned char, ORBISK_CONFIG_SIZE> block{};
        if (Orbisk_GETCFG(adapter.data(), mac.data(), block.data()) == 0) {
            continue;
        }
        const int port = base + i;
        quillon::le::storeU16(block,
                              quillon::layout::kPort1Offset + quillon::layout::kLocalPortOffset,
                              static_cast<std::uint16_t>(port));
        (void)Orbisk_SETCFG(adapter.data(), adapterMac.data(), mac.data(), block.data());
        std::array<unsigned char, ORBISK_CONFIG_SIZE> back{};
        if (Orbisk_GETCFG(adapter.data(), mac.data(), back.data()) != 0 && back == block) {
            ++checked;
        }
    }
    std::printf("checked %d/%d\n", checked, count);
    return checked == count ? 0 : 1;
}
