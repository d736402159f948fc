// The Windows OrbiskCfgDll.dll as Quillon uses it: loaded by name, its four
// routines bound by their plain names and called with the Windows API
// convention, talking to simulated modules; and the search into a table of
// the caller's size, bound the same way as quillon-cli binds it.
//
// Runs inside network namespaces of its own (see netns-run), where a native
// simulator serves QUILLON_SIM_MODULES generated modules: on the loopback
// adapter, or across the lab's veth pair in another subnet than the adapter
// QUILLON_ADAPTER_IP (then the modules answer by broadcast). Nothing leaves
// those namespaces.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>

#include <windows.h>

namespace {

using Search = short(__stdcall*)(const unsigned char*, unsigned char*);
using GetCfg = short(__stdcall*)(const unsigned char*, const unsigned char*, unsigned char*);
using SetCfg = short(__stdcall*)(const unsigned char*, const unsigned char*, const unsigned char*,
                                 const unsigned char*);
using Reset = short(__stdcall*)(const unsigned char*, const unsigned char*);
using SearchEx = int(__stdcall*)(const unsigned char*, unsigned char*, int, int, int*);

constexpr std::size_t kEntrySize = 32;
constexpr std::size_t kEntries = 100;
constexpr std::size_t kConfigSize = 286;
// Where the block holds the module's name (21 bytes) and address (4 bytes).
constexpr std::size_t kNameInBlock = 30 + 5;
constexpr std::size_t kIpInBlock = 30 + 32;

template <class F> F bind(HMODULE dll, const char* name) {
    FARPROC proc = GetProcAddress(dll, name);
    return reinterpret_cast<F>(reinterpret_cast<void (*)()>(proc));
}

struct Library {
    HMODULE dll = nullptr;
    Search search = nullptr;
    GetCfg getCfg = nullptr;
    SetCfg setCfg = nullptr;
    Reset reset = nullptr;
    SearchEx searchEx = nullptr;
};

// Loaded once, by name, the way the tool loads it: from the program's folder.
const Library& library() {
    static const Library lib = [] {
        Library l;
        l.dll = LoadLibraryA("OrbiskCfgDll.dll");
        if (l.dll != nullptr) {
            l.search = bind<Search>(l.dll, "Orbisk_SEARCH");
            l.getCfg = bind<GetCfg>(l.dll, "Orbisk_GETCFG");
            l.setCfg = bind<SetCfg>(l.dll, "Orbisk_SETCFG");
            l.reset = bind<Reset>(l.dll, "Orbisk_RESET");
            l.searchEx = bind<SearchEx>(l.dll, "Orbisk_SEARCH_EX");
        }
        return l;
    }();
    return lib;
}

std::array<unsigned char, 16> adapter(const std::string& ip) {
    std::array<unsigned char, 16> a;
    a.fill(' ');
    std::memcpy(a.data(), ip.data(), std::min<std::size_t>(ip.size(), 16));
    return a;
}

// The adapter the tool would have chosen.
std::string adapterIp() {
    const char* ip = std::getenv("QUILLON_ADAPTER_IP");
    return ip != nullptr && *ip != '\0' ? ip : "127.0.0.1";
}

int expectedModules() {
    const char* n = std::getenv("QUILLON_SIM_MODULES");
    return n != nullptr ? std::atoi(n) : 0;
}

struct Entry {
    std::array<unsigned char, 4> ip;
    std::array<unsigned char, 6> mac;
    std::array<unsigned char, 21> name;
    unsigned char version;
};

Entry entryAt(const std::vector<unsigned char>& table, std::size_t i) {
    const unsigned char* e = table.data() + i * kEntrySize;
    Entry out{};
    std::memcpy(out.ip.data(), e, 4);
    std::memcpy(out.mac.data(), e + 4, 6);
    std::memcpy(out.name.data(), e + 10, 21);
    out.version = e[31];
    return out;
}

class OrbiskDll : public ::testing::Test {
  protected:
    void SetUp() override {
        const Library& l = library();
        ASSERT_NE(l.dll, nullptr) << "LoadLibraryA(\"OrbiskCfgDll.dll\") failed: "
                                  << GetLastError();
        ASSERT_NE(l.search, nullptr);
        ASSERT_NE(l.getCfg, nullptr);
        ASSERT_NE(l.setCfg, nullptr);
        ASSERT_NE(l.reset, nullptr);
        ASSERT_NE(l.searchEx, nullptr) << "Orbisk_SEARCH_EX is not exported by its plain name";
        ASSERT_GT(expectedModules(), 0) << "QUILLON_SIM_MODULES not set";
    }

    std::vector<unsigned char> searchTable(short& count) {
        std::vector<unsigned char> table(kEntries * kEntrySize + 64, 0);
        // 64 guard bytes after the 100 entries: the library must not touch them.
        std::fill(table.end() - 64, table.end(), 0xA5);
        count = library().search(chosen.data(), table.data());
        for (auto it = table.end() - 64; it != table.end(); ++it) {
            EXPECT_EQ(*it, 0xA5) << "written past the table";
        }
        table.resize(kEntries * kEntrySize);
        return table;
    }

    const std::array<unsigned char, 16> chosen = adapter(adapterIp());
};

TEST_F(OrbiskDll, SearchFindsEveryModuleOnce) {
    short count = 0;
    const auto table = searchTable(count);
    ASSERT_EQ(count, expectedModules());
    std::set<std::array<unsigned char, 6>> macs;
    for (std::size_t i = 0; i < static_cast<std::size_t>(count); ++i) {
        const Entry e = entryAt(table, i);
        macs.insert(e.mac);
        EXPECT_NE(e.ip, (std::array<unsigned char, 4>{0, 0, 0, 0}));
        EXPECT_NE(e.name[0], 0) << "entry " << i << " has no name";
    }
    EXPECT_EQ(macs.size(), static_cast<std::size_t>(count)) << "a module was listed twice";
    // Entries past the count stay as the caller left them: zero.
    EXPECT_TRUE(std::all_of(table.begin() + count * kEntrySize, table.end(),
                            [](unsigned char b) { return b == 0; }));
}

TEST_F(OrbiskDll, SearchIntoATableOfTheCallersSizeCountsEveryModule) {
    // A table one entry too small, with guard bytes behind it: the entries
    // it holds are filled, every module is counted, nothing beyond is written.
    const int n = expectedModules();
    ASSERT_GE(n, 2);
    const int capacity = n - 1;
    std::vector<unsigned char> table(static_cast<std::size_t>(capacity) * kEntrySize + 64, 0);
    std::fill(table.end() - 64, table.end(), 0xA5);
    int answered = -7;
    EXPECT_EQ(library().searchEx(chosen.data(), table.data(), capacity, 0, &answered), capacity);
    EXPECT_EQ(answered, n);
    EXPECT_TRUE(std::all_of(table.end() - 64, table.end(), [](unsigned char b) {
        return b == 0xA5;
    })) << "written past the table";
    std::set<std::array<unsigned char, 6>> macs;
    for (std::size_t i = 0; i < static_cast<std::size_t>(capacity); ++i) {
        macs.insert(entryAt(table, i).mac);
    }
    EXPECT_EQ(macs.size(), static_cast<std::size_t>(capacity));

    // Counting only, with a time bound of its own.
    answered = -7;
    EXPECT_EQ(library().searchEx(chosen.data(), nullptr, 0, 1500, &answered), 0);
    EXPECT_EQ(answered, n);

    // Nothing sent: no adapter, a bound out of range, a missing table.
    const std::array<unsigned char, 16> none{};
    EXPECT_EQ(library().searchEx(none.data(), table.data(), capacity, 0, &answered), -1);
    EXPECT_EQ(answered, 0);
    EXPECT_EQ(library().searchEx(chosen.data(), table.data(), capacity, 60001, &answered), -1);
    EXPECT_EQ(library().searchEx(chosen.data(), nullptr, 3, 0, nullptr), -1);
}

TEST_F(OrbiskDll, ReadWriteAndResetAModule) {
    short count = 0;
    const auto table = searchTable(count);
    ASSERT_GE(count, 2);
    const Entry module = entryAt(table, 1);

    std::vector<unsigned char> factory(kConfigSize + 16, 0x5A);
    ASSERT_NE(library().getCfg(chosen.data(), module.mac.data(), factory.data()), 0);
    EXPECT_TRUE(std::all_of(factory.begin() + kConfigSize, factory.end(), [](unsigned char b) {
        return b == 0x5A;
    })) << "written past the block";
    factory.resize(kConfigSize);
    // The block is this module's: its name and address as the search listed them.
    EXPECT_TRUE(std::equal(module.name.begin(), module.name.end(), factory.begin() + kNameInBlock));
    EXPECT_TRUE(std::equal(module.ip.begin(), module.ip.end(), factory.begin() + kIpInBlock));

    // Write a new name ("窗口" in code page 936, then "wine") and read it back.
    std::vector<unsigned char> changed = factory;
    const unsigned char name[] = {0xB4, 0xB0, 0xBF, 0xDA, 'w', 'i', 'n', 'e'};
    std::fill(changed.begin() + kNameInBlock, changed.begin() + kNameInBlock + 21, 0);
    std::copy(std::begin(name), std::end(name), changed.begin() + kNameInBlock);
    const std::array<unsigned char, 6> adapterMac{0x02, 0x00, 0x00, 0x00, 0x00, 0x01};
    ASSERT_NE(library().setCfg(chosen.data(), adapterMac.data(), module.mac.data(), changed.data()),
              0);
    std::vector<unsigned char> reread(kConfigSize, 0);
    ASSERT_NE(library().getCfg(chosen.data(), module.mac.data(), reread.data()), 0);
    EXPECT_EQ(reread, changed);

    // The other module was not touched.
    const Entry other = entryAt(table, 0);
    std::vector<unsigned char> otherBlock(kConfigSize, 0);
    ASSERT_NE(library().getCfg(chosen.data(), other.mac.data(), otherBlock.data()), 0);
    EXPECT_TRUE(
        std::equal(other.name.begin(), other.name.end(), otherBlock.begin() + kNameInBlock));

    // Reset brings the factory block back.
    ASSERT_NE(library().reset(chosen.data(), module.mac.data()), 0);
    ASSERT_NE(library().getCfg(chosen.data(), module.mac.data(), reread.data()), 0);
    EXPECT_EQ(reread, factory);
}

TEST_F(OrbiskDll, FailuresAreReportedNotCrashedOn) {
    std::vector<unsigned char> block(kConfigSize, 0x77);
    const std::array<unsigned char, 6> nobody{0x02, 0xDE, 0xAD, 0xBE, 0xEF, 0x99};
    // No such module: a failure, the buffer holds nothing from anybody else.
    EXPECT_EQ(library().getCfg(chosen.data(), nobody.data(), block.data()), 0);
    EXPECT_EQ(library().reset(chosen.data(), nobody.data()), 0);

    // No adapter chosen (16 zero bytes), and an address that is not this
    // computer's: nothing is found, nothing is sent.
    const std::array<unsigned char, 16> none{};
    std::vector<unsigned char> table(kEntries * kEntrySize, 0);
    EXPECT_LT(library().search(none.data(), table.data()), 1);
    const auto foreign = adapter("192.0.2.77");
    EXPECT_LT(library().search(foreign.data(), table.data()), 1);
    EXPECT_TRUE(std::all_of(table.begin(), table.end(), [](unsigned char b) { return b == 0; }));
    // Not a number at all.
    const auto garbage = adapter("not an address!!");
    EXPECT_LT(library().search(garbage.data(), table.data()), 1);
}

TEST_F(OrbiskDll, TraceNamesEachOutcomeWhenSwitchedOn) {
    // The library reads ORBISK_TRACE from the process's environment at each
    // call, so setting it here (as a support engineer would before starting
    // the program) switches it on for the next call.
    char folder[MAX_PATH];
    ASSERT_GT(GetTempPathA(MAX_PATH, folder), 0U);
    const std::string path =
        std::string(folder) + "orbisk-dll-trace-" + std::to_string(GetCurrentProcessId()) + ".txt";
    DeleteFileA(path.c_str());
    ASSERT_TRUE(SetEnvironmentVariableA("ORBISK_TRACE", path.c_str()));
    std::vector<unsigned char> block(kConfigSize, 0);
    const std::array<unsigned char, 6> nobody{0x02, 0xDE, 0xAD, 0xBE, 0xEF, 0x99};
    EXPECT_EQ(library().getCfg(chosen.data(), nobody.data(), block.data()), 0);
    const auto foreign = adapter("192.0.2.77");
    EXPECT_EQ(library().reset(foreign.data(), nobody.data()), 0);
    SetEnvironmentVariableA("ORBISK_TRACE", nullptr);
    // Off again: this call adds nothing.
    EXPECT_EQ(library().reset(foreign.data(), nobody.data()), 0);

    std::string text;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        char buf[4096];
        std::size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) {
            text.append(buf, n);
        }
        std::fclose(f);
    }
    DeleteFileA(path.c_str());
    EXPECT_NE(text.find("send get-config txid="), std::string::npos) << text;
    EXPECT_NE(text.find(" module=02-DE-AD-BE-EF-99 size=29 attempt=5"), std::string::npos) << text;
    EXPECT_NE(text.find("Orbisk_GETCFG -> 0: 02-DE-AD-BE-EF-99: no answer after 6 attempts ("),
              std::string::npos)
        << text;
    const std::string noAdapter =
        "Orbisk_RESET -> 0: no adapter with the address 192.0.2.77 on this computer";
    ASSERT_NE(text.find(noAdapter), std::string::npos) << text;
    EXPECT_EQ(text.find(noAdapter), text.rfind(noAdapter)) << "written while off: " << text;
}

} // namespace
