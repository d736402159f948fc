// The harness of the command tests: modules in memory (fake_modules.h),
// blocks of known and of random bytes, and a fixture that runs quillon-cli
// with its streams captured and a folder of its own.
#pragma once

#include "commands.h"
#include "fake_modules.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <random>
#include <sstream>

namespace quillon::cli_test {

using namespace quillon;
using namespace quillon::cli;
using quillon::test::FakeAdapters;
using quillon::test::FakeLibrary;
using quillon::test::FakeModules;
namespace fs = std::filesystem;

// The three addresses stand in ascending order, kA before kB before kC. Tests lean on this, for
// example when they expect kA as the first entry of a search.
inline const HardwareAddress kA{0x00, 0x0A, 0x35, 0x01, 0x02, 0x0B};
inline const HardwareAddress kB{0x00, 0x1C, 0xD5, 0x00, 0x10, 0x01};
inline const HardwareAddress kC{0x00, 0x1C, 0xD5, 0x00, 0x10, 0x02};

// The standard fixes the sequence of std::mt19937, so one seed gives the same block on each
// platform and run, and a failing seed can be repeated.
inline ModuleConfig patterned(std::uint32_t seed) {
    std::mt19937 random(seed);
    ModuleConfig b;
    for (auto& byte : b.bytes) {
        byte = static_cast<std::uint8_t>(random());
    }
    return b;
}

// A block the window shows cleanly: texts, flags and modes in range.
inline ModuleConfig tidy(std::uint8_t tag) {
    // Bytes not set below keep the pattern of the tag, so blocks with different tags still differ,
    // for example in port1.localPort at bytes 173 and 174.
    ModuleConfig b = patterned(tag);
    const char name[] = "Line";
    // The name field is 21 bytes, 35 to 55. Clearing it first supplies the NUL and the zero tail,
    // as the memcpy below brings just the four letters.
    std::fill(b.bytes.begin() + 35, b.bytes.begin() + 56, std::uint8_t{0});
    std::memcpy(b.bytes.data() + 35, name, 4);
    b.bytes[74] = 0;
    b.bytes[95] = 1;
    // Port 2 starts at byte 104 and port 1 at 169. The mode is at +2, so at bytes 106 and 171, and
    // the 20 bytes of the DNS name start at +31.
    for (std::size_t port : {104u, 169u}) {
        b.bytes[port + 1] = 1;
        b.bytes[port + 2] = 0;
        b.bytes[port + 3] = 0;
        b.bytes[port + 19] = 2;
        b.bytes[port + 29] = 0;
        b.bytes[port + 30] = 0;
        std::fill(b.bytes.begin() + static_cast<long>(port) + 31,
                  b.bytes.begin() + static_cast<long>(port) + 51, std::uint8_t{0});
    }
    return b;
}

struct Ran {
    int status = -1;
    std::string out;
    std::string err;
};

class CliCommands : public ::testing::Test {
  protected:
    void SetUp() override {
        modules->blocks[kA] = tidy(1);
        modules->blocks[kB] = tidy(2);
        modules->blocks[kC] = tidy(3);
        folder = fs::temp_directory_path() /
                 ("quillon-cli-test-" +
                  std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what a run that ended before TearDown may have left under the same name.
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    // Runs one command in this process through runCli. The modules outlive the call, so a later
    // run sees what an earlier one wrote.
    Ran run(std::vector<std::string> args) {
        args.insert(args.begin(), "quillon-cli");
        std::ostringstream out, err;
        Environment env;
        env.makeLibrary = [this]() -> std::unique_ptr<ModuleLibrary> {
            if (libraryMissing) {
                throw BindingError(BindingError::Missing::Library, "libOrbiskCfgDll.so", {},
                                   "not there");
            }
            // Every library made here shares the one FakeModules, so its counters and blocks cover
            // all of them.
            return std::make_unique<FakeLibrary>(modules);
        };
        env.makeAdapters = [this] { return std::make_unique<FakeAdapters>(adapters); };
        // A borrowed pointer: the fixture keeps ownership, and the codec outlives the run.
        env.codec = codec.get();
        std::istringstream in(input);
        env.in = &in;
        env.out = &out;
        env.err = &err;
        env.pauseAfterReset = 0;
        env.inIsTerminal = inputIsTerminal;
        // The backups' default folder is the test's own.
        env.variable = [this](const char* name) -> std::optional<fs::path> {
            if (std::string(name) == "XDG_DATA_HOME" || std::string(name) == "LOCALAPPDATA") {
                return folder / "data";
            }
            return std::nullopt;
        };
        Ran r;
        r.status = runCli(args, env);
        r.out = out.str();
        r.err = err.str();
        return r;
    }
    std::string file(const std::string& name) const { return (folder / name).string(); }
    void put(const std::string& name, const std::string& text) const {
        // Binary mode keeps line ends as given on every platform. The temporary stream closes at
        // the end of the statement, so the next run reads a complete file.
        std::ofstream(folder / name, std::ios::binary) << text;
    }
    // A file that cannot be opened gives an empty string, not an error.
    std::string slurp(const std::string& name) const {
        std::ifstream in(folder / name, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }

    std::shared_ptr<FakeModules> modules = std::make_shared<FakeModules>();
    // One adapter with a gateway, so commands run without --adapter.
    std::vector<AdapterRecordFields> adapters{
        quillon::test::adapterFields("lab0", "192.168.77.1", 1, "192.168.77.254")};
    std::unique_ptr<AnsiCodec> codec = makeCp936Codec();
    bool libraryMissing = false;
    std::string input; // standard input of the next run
    bool inputIsTerminal = false;
    fs::path folder;
};

} // namespace quillon::cli_test
