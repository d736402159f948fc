// inventory: its CSV is a plan that apply takes and that changes nothing on
// the same modules; its page is self-contained, escapes what modules send,
// and, opened in headless Chromium, shows every module and sorts by a
// clicked column. The modules are the demo's twelve (scripts/demo-modules.txt).
#include "commissioning/inventory.h"
#include "commissioning/ipv4.h"
#include "plan.h"
#include "plant.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <regex>
#include <sstream>

#ifndef _WIN32
#include <unistd.h> // getpid, geteuid
#endif

namespace quillon::test {
namespace {

using namespace cli::commissioning;
namespace fs = std::filesystem;

// The three texts are fixed so that the tests can compare whole lines: the CSV's first line and
// the page's "Made ..." sentence both quote them.
const InventoryHeading kHeading{"2027-01-02 09:30 UTC", "192.168.77.1 (lab0)", "1.4.0"};

#ifdef QUILLON_DEMO_MODULES
// The other tests on the demo's modules take the first one as known. Its name has been through the
// codec twice: demoModules turns the fixture's UTF-8 into the entry's bytes, and deviceRow must
// give the same characters back.
TEST(DemoModules, AreTwelve) {
    const auto codec = makeCp936Codec();
    const auto modules = demoModules(*codec);
    ASSERT_EQ(modules.size(), 12u);
    EXPECT_EQ(deviceRow(modules[0].entry, *codec).name, "一号车间网关");
    EXPECT_EQ(deviceRow(modules[0].entry, *codec).ip, "192.168.77.21");
}

// The round trip from blocks to CSV to plan and back to blocks. The literal checks pin the text a
// user sees; the loop at the end shows that the text loses nothing.
TEST(InventoryCsv, IsAPlanThatChangesNothingOnTheSameModules) {
    const auto codec = makeCp936Codec();
    const auto modules = demoModules(*codec);
    const std::string csv = inventoryCsv(modules, kHeading, *codec);
    // Cuts out the first line with its line end. Without any line end, npos + 1 wraps to 0, the
    // cut is empty and the comparison fails.
    EXPECT_EQ(csv.substr(0, csv.find('\n') + 1),
              "# Quillon inventory of 12 modules through 192.168.77.1 (lab0), 2027-01-02 09:30 "
              "UTC, quillon-cli 1.4.0\n");
    // The header: mac, then every field by its name.
    EXPECT_NE(csv.find("\nmac,deviceName,dhcp,deviceIp,subnetMask,gateway,serialNegotiation,"
                       "port1.portEnabled,port1.networkMode,port1.randomLocalPort,"
                       "port1.localPort,port1.destPort,port1.closeOnCableLoss,port1.rxPackLength,"
                       "port1.rxPackTimeout,port1.clearSerialOnConnect,port1.destIsDomain,"
                       "port1.dnsName,port1.destIp,port1.baudRate,port1.dataBits,port1.stopBits,"
                       "port1.parity,port2.portEnabled,"),
              std::string::npos);
    // The leading line end ties the match to the start of a row, so the same address inside a
    // comment line cannot satisfy it.
    EXPECT_NE(csv.find("\n00-0A-35-01-02-0B,一号车间网关,off,192.168.77.21,255.255.255.0,"
                       "192.168.77.254,"),
              std::string::npos)
        << csv;
    EXPECT_NE(csv.find("\n# 00-0A-35-01-02-0B: version 3, answers at 192.168.77.21\n"),
              std::string::npos)
        << csv;
    // The comment lines must be skipped by the parser: twelve rows come back although the CSV also
    // holds its heading and a remark for a module.
    const auto plan = cli::parsePlan(csv);
    ASSERT_TRUE(plan.ok()) << cli::messageText(plan.error());
    ASSERT_EQ(plan.value().size(), 12u);
    EXPECT_TRUE(cli::refusedCells(plan.value(), *codec).empty());
    for (std::size_t i = 0; i < modules.size(); ++i) {
        EXPECT_EQ(plan.value()[i].module, modules[i].entry.mac());
        // Guards the comparison below: a row without changes would leave the copy equal to its
        // block and prove nothing.
        EXPECT_GE(plan.value()[i].changes.size(), 30u); // nearly every field has its value
        // The changes go onto a copy of the block they were read from, so a value that its text
        // form altered shows up as a difference.
        ModuleConfig applied = *modules[i].block;
        ASSERT_TRUE(cli::applyChanges(plan.value()[i].changes, applied, *codec).ok());
        EXPECT_EQ(applied, *modules[i].block) << "module " << i;
    }
}
#endif

// Four found units give three rows: one with an empty cell, one wholly empty, one ordinary. The
// fourth shares its hardware address with the third and appears in a comment only, since a plan
// names its modules by that address.
TEST(InventoryCsv, ValuesWithoutAPlanFormUnreadModulesAndClonesStayOutOfTheRows) {
    const auto codec = makeCp936Codec();
    auto plant = cleanPlant(3);
    plant[0].block->bytes[74] = 5; // a dhcp byte that has no word: its cell stays empty
    plant[1].block.reset();
    plant[1].readError = "no answer";
    plant.push_back(plant[2]); // a second unit with module 2's hardware address
    // The copy keeps module 2's hardware address and block; only this address tells the two units
    // apart in the remark expected below.
    setEntryIp(plant.back().entry, {192, 168, 77, 99});
    const std::string csv = inventoryCsv(plant, kHeading, *codec);
    // The two commas after Line-1 enclose the empty dhcp cell.
    EXPECT_NE(csv.find("\n00-1C-D5-00-10-01,Line-1,,192.168.77.21,"), std::string::npos) << csv;
    // The unread module keeps its row, but the address it answers at is not put into the deviceIp
    // cell; it stands in the remark only.
    EXPECT_NE(csv.find("\n00-1C-D5-00-10-02,,,,,,"), std::string::npos) << csv;
    EXPECT_NE(csv.find("# 00-1C-D5-00-10-02: version 3, answers at 192.168.77.22; its "
                       "configuration could not be read (no answer)\n"),
              std::string::npos)
        << csv;
    EXPECT_NE(csv.find("# 00-1C-D5-00-10-03: a second unit with this hardware address answers "
                       "at 192.168.77.99"),
              std::string::npos)
        << csv;
    const auto plan = cli::parsePlan(csv);
    ASSERT_TRUE(plan.ok()) << cli::messageText(plan.error());
    ASSERT_EQ(plan.value().size(), 3u);
    // Empty cells parse to no change at all, not to a change to an empty value.
    EXPECT_TRUE(plan.value()[1].changes.empty());
    // The byte 5 set above must survive: its empty cell brings no change, so the copy still holds
    // it after the other fields are applied.
    ModuleConfig applied = *plant[0].block;
    ASSERT_TRUE(cli::applyChanges(plan.value()[0].changes, applied, *codec).ok());
    EXPECT_EQ(applied, *plant[0].block);
}

// Module 1 has a name made of the characters HTML treats specially, and the page must show it as
// text.
TEST(InventoryHtml, IsSelfContainedUtf8AndEscapesWhatModulesSend) {
    const auto codec = makeCp936Codec();
    auto plant = cleanPlant(2);
    // Only the block gets this name. The search entry still says Line-2, so the escaped cell
    // looked for below must come from the block.
    setFields(*plant[1].block, {{"deviceName", "<b>&'\"x"}});
    const auto report = makeCheckReport(labAdapter(), plant, *codec);
    const std::string page = inventoryHtml(plant, report, kHeading, *codec);
    // With start position 0, rfind tries the very beginning only, so this asks whether the page
    // starts with the text.
    EXPECT_EQ(
        page.rfind("<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">", 0), 0u);
    EXPECT_NE(page.find("<td>&lt;b&gt;&amp;&#39;&quot;x</td>"), std::string::npos);
    // The & after the tag limits the check to the module's name; a bold tag in the page's own
    // markup would not match.
    EXPECT_EQ(page.find("<b>&"), std::string::npos);
    for (const char* outside : {"http:", "https:", "src=", "<link", "@import", "url("}) {
        EXPECT_EQ(page.find(outside), std::string::npos) << outside;
    }
    EXPECT_NE(page.find("Made 2027-01-02 09:30 UTC by quillon-cli 1.4.0 through the adapter "
                        "192.168.77.1 (lab0)."),
              std::string::npos);
}

#if defined(QUILLON_DEMO_MODULES) && !defined(_WIN32)
// --- The page in a real browser ---

std::string run(const std::string& command) {
    // Stays empty when the command cannot be started. The exit status is dropped as well, so
    // callers judge a run by its output or by the file it leaves.
    std::string out;
    if (FILE* p = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        // Reads until fread returns 0. Appending by count keeps each partial read exact, with no
        // need for a terminating zero in the buffer.
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, p)) > 0;) {
            out.append(buffer, n);
        }
        ::pclose(p);
    }
    return out;
}

// Finds Chromium and keeps the pages and profiles of its runs in one working directory. The
// constructor creates the directory even without a browser, and the destructor removes it, also
// when an assertion or a skip leaves the test early. Check that chromium is not empty before
// asking for a run.
struct Browser {
    fs::path chromium;
    fs::path work;
    Browser() {
        for (const char* candidate : {"/usr/bin/chromium", "/usr/bin/chromium-browser"}) {
            if (fs::exists(candidate)) {
                chromium = candidate;
                break;
            }
        }
        // The process id keeps test programs that run at the same time out of each other's
        // directory.
        work = fs::temp_directory_path() / ("quillon-inventory-" + std::to_string(::getpid()));
        fs::create_directories(work);
    }
    ~Browser() { fs::remove_all(work); }
    // Headless, offline, with a profile of its own; the sandbox is off only
    // for root, where Chromium refuses to start with it.
    std::string command(const std::string& what, const fs::path& page, int profile) const {
        std::string flags = " --headless --disable-gpu --disable-quic --no-first-run "
                            "--disable-background-networking --disable-component-update "
                            "--disable-sync --user-data-dir=" +
                            (work / ("profile-" + std::to_string(profile))).string();
        if (::geteuid() == 0) {
            flags += " --no-sandbox";
        }
        // The time limit ends a browser that hangs, and dropping stderr leaves only the DOM for
        // run to collect. `what` reaches the shell unquoted, so it can carry several flags.
        return "timeout 120 " + chromium.string() + flags + " " + what + " 'file://" +
               page.string() + "' 2>/dev/null";
    }
    // The page's DOM after it loaded and after `script` (run last, as a
    // user's clicks would) had its effect.
    std::string domAfter(const std::string& page, const std::string& script) {
        std::string scripted = page;
        if (!script.empty()) {
            // Placed before the last closing body tag, the script runs after the scripts further
            // up have set up the table. A page without that tag makes insert throw, because rfind
            // then returns npos.
            scripted.insert(scripted.rfind("</body>"), "<script>" + script + "</script>\n");
        }
        const fs::path file = work / ("page-" + std::to_string(++pages) + ".html");
        // The temporary stream closes at the end of this statement, so the file is complete before
        // Chromium opens it.
        std::ofstream(file, std::ios::binary) << scripted;
        return run(command("--dump-dom", file, pages));
    }
    // Counted up before each use, so the runs of domAfter take file and profile numbers from 1;
    // profile 0 is left for the screenshot.
    int pages = 0;
};

// Returns the hardware addresses in the order the rows stand in the DOM, which is how the tests
// read a sort's result. The pattern needs a data cell right after the row's start, so the heading
// row, made of th cells, is left out.
std::vector<std::string> firstColumn(const std::string& dom) {
    std::vector<std::string> macs;
    const std::regex cell("<tr><td class=\"mac\">([0-9A-F-]+)</td>");
    for (auto it = std::sregex_iterator(dom.begin(), dom.end(), cell); it != std::sregex_iterator();
         ++it) {
        macs.push_back((*it)[1]);
    }
    return macs;
}

TEST(InventoryHtml, ChromiumShowsEveryModuleAndSortsByAClickedColumn) {
    Browser browser;
    if (browser.chromium.empty()) {
        GTEST_SKIP() << "no Chromium (scripts/install-deps installs it)";
    }
    const auto codec = makeCp936Codec();
    const auto modules = demoModules(*codec);
    const AdapterFacts adapter{{192, 168, 77, 1}, {255, 255, 255, 0}, Ipv4{192, 168, 77, 254}};
    const auto report = makeCheckReport(adapter, modules, *codec);
    const std::string page = inventoryHtml(modules, report, kHeading, *codec);
    const std::string dom = browser.domAfter(page, "");
    // Stops here if Chromium delivered no usable page, and prints its beginning; the comparisons
    // below would only repeat that failure.
    ASSERT_NE(dom.find("id=\"inventory\""), std::string::npos) << dom.substr(0, 500);
    EXPECT_EQ(
        firstColumn(dom),
        (std::vector<std::string>{"00-0A-35-01-02-0B", "00-1C-D5-00-10-01", "00-1C-D5-00-10-02",
                                  "00-1C-D5-00-10-03", "00-1C-D5-00-10-04", "00-1C-D5-00-10-05",
                                  "00-1C-D5-00-10-06", "00-1C-D5-00-10-07", "00-1C-D5-00-10-08",
                                  "00-1C-D5-00-10-09", "00-1C-D5-00-10-0A", "00-1C-D5-00-10-0B"}));
    // The browser read the page as UTF-8: the Chinese names come back whole.
    EXPECT_NE(dom.find("<td>一号车间网关</td>"), std::string::npos);
    EXPECT_NE(dom.find("<td>未配置模块</td>"), std::string::npos);
    // check's findings beside their module: 10-06 sits outside 192.168.77.0/24.
    EXPECT_NE(dom.find("error: 192.168.1.254 is outside this computer's subnet 192.168.77.0/24"),
              std::string::npos);

    // Two clicks on "Address": by the module's address, numerically, downward.
    const std::string after = browser.domAfter(
        page, "const th = document.querySelectorAll('#inventory th')[4]; th.click(); th.click();");
    EXPECT_EQ(
        firstColumn(after),
        (std::vector<std::string>{"00-1C-D5-00-10-0B", "00-1C-D5-00-10-0A", "00-1C-D5-00-10-09",
                                  "00-1C-D5-00-10-08", "00-1C-D5-00-10-07", "00-1C-D5-00-10-05",
                                  "00-1C-D5-00-10-04", "00-1C-D5-00-10-03", "00-1C-D5-00-10-02",
                                  "00-1C-D5-00-10-01", "00-0A-35-01-02-0B", "00-1C-D5-00-10-06"}));
    EXPECT_NE(after.find("<th aria-sort=\"descending\" tabindex=\"0\">Address</th>"),
              std::string::npos);

    // One click on "Port 1 local": numbers as numbers (23 before 502 before 4001).
    const auto order = firstColumn(
        browser.domAfter(page, "document.querySelectorAll('#inventory th')[9].click();"));
    // The page is loaded afresh for each domAfter, so this single click starts from the original
    // order and not from the address sort. The size is asserted first because the lines below
    // index the list.
    ASSERT_EQ(order.size(), 12u);
    EXPECT_EQ(order[0], "00-1C-D5-00-10-09"); // 23
    // This is the row that tells the two kinds of sorting apart: as text, 4001 would come before
    // 502.
    EXPECT_EQ(order[1], "00-1C-D5-00-10-0B"); // 502
    EXPECT_EQ(order[2], "00-0A-35-01-02-0B"); // 4001, first of several in the page's order

    // Without the variable no picture is made. With it, the value is the path the picture is
    // written to, and the page is the unscripted one.
    if (const char* shot = std::getenv("QUILLON_INVENTORY_SCREENSHOT")) {
        // The documentation's picture (docs/inventory.png).
        const fs::path file = browser.work / "inventory.html";
        std::ofstream(file, std::ios::binary) << page;
        run(browser.command(
            std::string("--hide-scrollbars --window-size=2400,560 --screenshot=") + shot, file, 0));
        EXPECT_TRUE(fs::exists(shot));
    }
}
#endif

} // namespace
} // namespace quillon::test
