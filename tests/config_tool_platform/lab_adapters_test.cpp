// The POSIX adapter source on the pc side of a lab of this process's own
// (scripts/lab): the veth adapter is listed with its address, hardware
// address and gateway; loopback is left out.
#include "adapter_info.h"
#include "adapter_source.h"
#include "ansi_text.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <string>
#include <unistd.h>

using namespace quillon;

namespace {

// Brings up a lab through the script, moves the test process into the lab's pc network namespace
// and checks what the system adapter source reports there. The lab name carries the process id, so
// the up command, the namespace path and the down command all mean the same lab, and test
// processes running side by side keep apart. SetUp opens the original namespace before switching,
// and TearDown goes back to it before taking the lab down.
std::string labName() {
    return "qplat" + std::to_string(getpid());
}

bool runLab(const std::string& command) {
    const std::string line =
        std::string(QUILLON_LAB_SCRIPT) + " " + command + " " + labName() + " >/dev/null 2>&1";
    return std::system(line.c_str()) == 0;
}

class LabPc : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(runLab("up")) << "scripts/lab up failed (needs root)";
        labUp_ = true;
        home_ = open("/proc/self/ns/net", O_RDONLY | O_CLOEXEC);
        ASSERT_GE(home_, 0);
        const std::string pc = "/run/netns/" + labName() + "-pc";
        const int fd = open(pc.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0) << pc;
        ASSERT_EQ(setns(fd, CLONE_NEWNET), 0);
        close(fd);
    }
    // GoogleTest calls this even when an assertion in SetUp failed, so home_ and labUp_ tell which
    // steps there are to undo.
    void TearDown() override {
        if (home_ >= 0) {
            (void)setns(home_, CLONE_NEWNET);
            close(home_);
        }
        if (labUp_) {
            runLab("down");
        }
    }

  private:
    int home_ = -1;
    bool labUp_ = false;
};

} // namespace

TEST_F(LabPc, ListsTheVethAdapterAndLeavesLoopbackOut) {
    auto source = makeSystemAdapterSource(kIpHelperLibrary64);
    std::uint32_t size = 0;
    // With no buffer the call only reports the bytes needed in size, which the second call then
    // fills.
    ASSERT_EQ(source->getAdaptersInfo(nullptr, &size), kAdaptersBufferOverflow);
    std::vector<std::uint8_t> buffer(size);
    ASSERT_EQ(source->getAdaptersInfo(buffer.data(), &size), kAdaptersOk);

    const auto records = walkAdapterChain(buffer);
    ASSERT_EQ(records.size(), 2u); // lo and lab0
    const auto listed =
        listedAdapters(buffer, reinterpret_cast<std::uintptr_t>(buffer.data()), systemAnsiCodec());
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].description, "lab0");
    EXPECT_EQ(listed[0].ipAddress, "192.168.77.1");
    EXPECT_EQ(listed[0].hardwareAddress, "02-00-00-77-00-01");
    EXPECT_EQ(listed[0].gateway, "192.168.77.254");
    EXPECT_EQ(adapterItemText(listed[0]), "lab0,192.168.77.1,02-00-00-77-00-01");
}
