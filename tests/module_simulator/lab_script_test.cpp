// scripts/lab's command line: what it says, and that it stops with status 2,
// when a command is written wrongly. None of these cases needs a lab (or
// root): each is refused before anything is made.
#include <array>
#include <cstdio>
#include <gtest/gtest.h>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace {

struct LabRun {
    int status = -1;
    std::string output;
};

// The script with `args` (none holds a quote), standard error included.
LabRun lab(const std::string& args) {
    LabRun r;
    const std::string command = "'" ORBISK_LAB_SCRIPT "' " + args + " 2>&1";
    FILE* p = ::popen(command.c_str(), "r");
    if (p == nullptr) {
        return r;
    }
    std::array<char, 4096> buf;
    std::size_t n;
    while ((n = std::fread(buf.data(), 1, buf.size(), p)) > 0) {
        r.output.append(buf.data(), n);
    }
    const int raw = ::pclose(p);
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return r;
}

TEST(LabScript, MistakesAreRefusedWithHowToWriteThem) {
    const std::string noDashes =
        "lab: write the command after \"--\": scripts/lab pc [NAME] -- CMD...\n";
    const std::vector<std::pair<std::string, std::string>> rows = {
        {"pc", noDashes},
        {"pc mylab", noDashes},
        {"pc mylab ls -l", noDashes},
        {"modules mylab ls",
         "lab: write the command after \"--\": scripts/lab modules [NAME] -- CMD...\n"},
        {"pc mylab --", "lab: no command given after \"--\"\n"},
        {"up mylab extra", "lab: up takes at most a lab name; extra arguments: extra\n"},
        {"down mylab a b", "lab: down takes at most a lab name; extra arguments: a b\n"},
        {"info mylab extra", "lab: info takes at most a lab name; extra arguments: extra\n"},
        {"exists mylab extra", "lab: exists takes at most a lab name; extra arguments: extra\n"},
        {"loss mylab 5 6", "lab: loss takes [NAME] PCT; extra arguments: 6\n"},
        {"pc 'bad name!' -- true", "lab: bad lab name 'bad name!'\n"},
        {"sideways",
         "lab: unknown command 'sideways' (up, down, pc, modules, loss, info, exists)\n"},
    };
    for (const auto& [args, want] : rows) {
        const LabRun r = lab(args);
        EXPECT_EQ(r.status, 2) << args;
        EXPECT_EQ(r.output, want) << args;
    }
}

TEST(LabScript, ExistsOfALabNobodyMadeIsFalseWithoutAWord) {
    const LabRun r = lab("exists nolab_i28_never");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.output, "");
}

} // namespace
