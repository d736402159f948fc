// main() of the network tests that run in a network namespace of their own:
// every broadcast they make stays there.
#include "net_support.h"

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    // Listing the tests (at build time) needs no network; running them does,
    // and only in a namespace of their own.
    if (!orbisk::test::onlyListingTests(argc, argv) && !orbisk::test::enterPrivateNetwork()) {
        return 1;
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
