// frmMain's Win32 window in this process, with the platform faked (the
// shared fakes of the installer's tests): where every control sits, what it
// says, and what Run, the timer and a close request do, with a clock that
// the test moves.
#include "brimwick/form_layout.h"
#include "fakes.h"
#include "untMain.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

#include <windows.h>

namespace {

using namespace brimwick;

// Like Brimwick.exe (whose manifest says so), this program sees the
// monitor's real DPI instead of having Windows scale its windows.
[[maybe_unused]] const bool dpiAware = [] {
    using SetContext = BOOL(WINAPI*)(HANDLE);
    // This initializer runs before main, and so before a test creates a window, because the
    // awareness must be set before the process depends on it. The function is looked up by name,
    // so a system without it still starts the program and dpiAware is simply false.
    const HMODULE user32 = GetModuleHandleW(L"user32.dll");
    const auto setContext = reinterpret_cast<SetContext>(
        reinterpret_cast<void (*)()>(GetProcAddress(user32, "SetProcessDpiAwarenessContext")));
    // DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2
    return setContext != nullptr && setContext(reinterpret_cast<HANDLE>(-4));
}();

// The DPI that the test's display runs at: 96 unless the test says.
UINT expectedDpi() {
    // A value that is not a number becomes 0, which matches neither 96 nor 144, so the tests with
    // literal pixel sizes are then skipped.
    const char* dpi = std::getenv("BRIMWICK_EXPECT_DPI");
    return dpi != nullptr ? static_cast<UINT>(std::atoi(dpi)) : 96u;
}

std::wstring textOf(HWND window) {
    // Holds 255 characters and the terminating zero; longer text would be cut. On failure the
    // buffer stays empty.
    wchar_t buffer[256] = L"";
    GetWindowTextW(window, buffer, 256);
    return buffer;
}

// The control's rectangle relative to its parent's client area.
RECT placeOf(HWND control) {
    RECT r;
    GetWindowRect(control, &r);
    // A RECT is laid out as two POINTs, so one call with a count of 2 moves both corners from
    // screen to parent coordinates.
    MapWindowPoints(HWND_DESKTOP, GetParent(control), reinterpret_cast<POINT*>(&r), 2);
    return r;
}

// Handles what is queued and returns instead of waiting for more. A quit message is taken out like
// the others and does not end the loop early, so it cannot reach the next test.
void pumpMessages() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

LOGFONTW fontOf(HWND window) {
    LOGFONTW font{};
    // A control that was never given a font answers null, which fails the test here. The handle
    // stays the window's own; only its description is copied.
    const auto handle = reinterpret_cast<HFONT>(SendMessageW(window, WM_GETFONT, 0, 0));
    EXPECT_NE(handle, nullptr);
    GetObjectW(handle, sizeof font, &font);
    return font;
}

// Each test gets a new form on a new fake platform, so choices, the event log and the clock start
// afresh. The helpers drive the window with messages, and busy() and idle() read back the state
// that the whole form should be in.
class Win32WindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        form = std::make_unique<TfrmMain>(platform.services());
        form->create();
        // IsWindowVisible also looks at the parents, so busy() could not see Label1 as visible if
        // the form itself were not shown.
        form->show();
        pumpMessages();
    }
    void TearDown() override {
        form.reset();
        pumpMessages(); // and the quit message that closing the window posts
    }

    void click(HWND button) {
        // BM_CLICK is handled before SendMessageW returns; the pump then delivers whatever the
        // click posted.
        SendMessageW(button, BM_CLICK, 0, 0);
        pumpMessages();
    }
    // One tick of timWait, as its timer delivers it.
    void tick(double milliseconds) {
        // The clock moves first, so the handler already sees the new time. Nothing is pumped here,
        // so a tick of the real timer stays undelivered and cannot add a dot of its own.
        platform.clock.advanceMilliseconds(milliseconds);
        SendMessageW(form->frmMain, WM_TIMER, TfrmMain::kTimWaitId, 0);
    }
    // This is not the opposite of idle(): a form that is only partly switched satisfies neither.
    // IsWindowEnabled reads a window's own flag, not its parent's, so disabling Panel2 would not
    // make rb64Bit count as disabled, and each level is asked separately.
    bool busy() const {
        return form->timWaitEnabled() && !IsWindowEnabled(form->btnRun) &&
               !IsWindowEnabled(form->btnClose) && !IsWindowEnabled(form->Panel2) &&
               !IsWindowEnabled(form->GroupBox2) && !IsWindowEnabled(form->rb64Bit) &&
               IsWindowVisible(form->Label1);
    }
    bool idle() const {
        return !form->timWaitEnabled() && IsWindowEnabled(form->btnRun) &&
               IsWindowEnabled(form->btnClose) && IsWindowEnabled(form->Panel2) &&
               IsWindowEnabled(form->rbInstal) && IsWindowEnabled(form->rb64Bit) &&
               !IsWindowVisible(form->Label1);
    }

    // Declared before form so that it is destroyed after it: the form works with this platform's
    // services.
    fakes::FakePlatform platform;
    std::unique_ptr<TfrmMain> form;
};

TEST_F(Win32WindowTest, AFixedDialogWithoutBorderIconsCentredOnTheScreen) {
    if (expectedDpi() != 96) {
        GTEST_SKIP() << "the literal rectangles below are for 96 dpi";
    }
    ASSERT_EQ(form->dpi(), 96u);
    EXPECT_EQ(textOf(form->frmMain), L"Manual Install/Uninstall dirvers");
    RECT client;
    // A client rectangle starts at 0,0, so right and bottom are its width and height.
    GetClientRect(form->frmMain, &client);
    EXPECT_EQ(client.right, 375);
    EXPECT_EQ(client.bottom, 324);

    const LONG style = GetWindowLongW(form->frmMain, GWL_STYLE);
    // WS_CAPTION consists of two style bits; comparing with the full mask rejects a window that
    // has only one of them.
    EXPECT_EQ(style & WS_CAPTION, WS_CAPTION);
    EXPECT_EQ(style & (WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_THICKFRAME), 0);
    EXPECT_NE(GetWindowLongW(form->frmMain, GWL_EXSTYLE) & WS_EX_DLGMODALFRAME, 0);

    RECT outer;
    GetWindowRect(form->frmMain, &outer);
    MONITORINFO monitor{};
    // GetMonitorInfoW needs the size filled in beforehand, or it fails.
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoW(MonitorFromWindow(form->frmMain, MONITOR_DEFAULTTOPRIMARY), &monitor);
    // The sum of two opposite edges is twice the centre, so a difference of 1 is half a pixel,
    // left by an odd margin. A window 381 wide on a 1024 monitor at left 321 ends at 702: 1023
    // against 1024.
    EXPECT_LE(
        std::abs((outer.left + outer.right) - (monitor.rcMonitor.left + monitor.rcMonitor.right)),
        1);
    EXPECT_LE(
        std::abs((outer.top + outer.bottom) - (monitor.rcMonitor.top + monitor.rcMonitor.bottom)),
        1);

    const LOGFONTW formFont = fontOf(form->btnRun);
    EXPECT_STREQ(formFont.lfFaceName, L"MS Sans Serif");
    // A negative height asks for the character height without internal leading, in pixels.
    EXPECT_EQ(formFont.lfHeight, -11);
    EXPECT_EQ(fontOf(form->rbWin7).lfHeight, -11);
    EXPECT_EQ(fontOf(form->Label1).lfHeight, -16);
}

// One expected control. The place is relative to the client area of the named parent, and right
// and bottom lie just outside the control.
struct Row {
    const char* name;
    const char* parent;
    RECT place; // left, top, right, bottom
    const wchar_t* caption;
    const wchar_t* windowClass;
};

TEST_F(Win32WindowTest, ControlsSitWhereTheLayoutPutsThem) {
    if (expectedDpi() != 96) {
        GTEST_SKIP() << "the literal rectangles below are for 96 dpi";
    }
    ASSERT_EQ(form->dpi(), 96u);
    // Positions add up through the parents: rbXP is at 16,20 in GroupBox2, which is at 44,76 in
    // Panel2, which is at 0,57 in the form, so it appears at 60,153 there.
    const std::vector<Row> rows = {
        {"Panel1", "frmMain", {0, 0, 375, 57}, L"", L"TPanel"},
        {"btnRun", "Panel1", {44, 15, 130, 39}, L"Run", L"Button"},
        {"btnClose", "Panel1", {199, 15, 280, 40}, L"Close(&X)", L"Button"},
        {"Panel2", "frmMain", {0, 57, 375, 324}, L"", L"TPanel"},
        {"GroupBox1", "Panel2", {44, 8, 283, 70}, L"Operation types", L"Button"},
        {"rbInstal", "GroupBox1", {17, 24, 82, 41}, L"Install", L"Button"},
        {"rbUnInstal", "GroupBox1", {139, 25, 205, 42}, L"Uninstall", L"Button"},
        {"GroupBox2", "Panel2", {44, 76, 284, 142}, L"operating system", L"Button"},
        {"rbXP", "GroupBox2", {16, 20, 207, 37}, L"Windows 2000 /XP/2003", L"Button"},
        {"rbWin7", "GroupBox2", {18, 41, 209, 58}, L"Windows2008/Vista/Win7", L"Button"},
        {"GroupBox3", "Panel2", {44, 151, 283, 215}, L"Bits of operating system", L"Button"},
        {"rb32Bit", "GroupBox3", {17, 24, 86, 41}, L"32-bit", L"Button"},
        {"rb64Bit", "GroupBox3", {145, 25, 198, 42}, L"64-bit", L"Button"},
        {"Label1", "Panel2", {7, 226, 326, 261}, L"timWait", L"Static"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const HWND control = form->control(row.name);
        ASSERT_NE(control, nullptr);
        const HWND parent =
            std::string(row.parent) == "frmMain" ? form->frmMain : form->control(row.parent);
        // Checked before the place, since the rectangle means something only relative to the right
        // parent.
        EXPECT_EQ(GetParent(control), parent);
        const RECT place = placeOf(control);
        EXPECT_EQ(place.left, row.place.left);
        EXPECT_EQ(place.top, row.place.top);
        EXPECT_EQ(place.right, row.place.right);
        EXPECT_EQ(place.bottom, row.place.bottom);
        EXPECT_EQ(textOf(control), row.caption);
        wchar_t windowClass[64] = L"";
        GetClassNameW(control, windowClass, 64);
        // Window class names ignore case, so the comparison does too.
        EXPECT_EQ(_wcsicmp(windowClass, row.windowClass), 0) << "class " << windowClass;
    }
    // Each radio button starts its pair's first (checked) or is its partner.
    const auto buttonStyle = [](HWND w) { return GetWindowLongW(w, GWL_STYLE) & BS_TYPEMASK; };
    for (const HWND radio : {form->rbInstal, form->rbUnInstal, form->rbXP, form->rbWin7,
                             form->rb32Bit, form->rb64Bit}) {
        // With the automatic style Windows itself clears the partner when one button is clicked.
        EXPECT_EQ(buttonStyle(radio), BS_AUTORADIOBUTTON);
    }
    EXPECT_EQ(buttonStyle(form->GroupBox1), BS_GROUPBOX);
    EXPECT_FALSE(IsWindowVisible(form->Label1));
}

TEST_F(Win32WindowTest, At144DpiEveryPixelGrowsByHalf) {
    if (expectedDpi() != 144) {
        GTEST_SKIP() << "run on a display set to 144 dpi";
    }
    ASSERT_EQ(form->dpi(), 144u);
    RECT client;
    GetClientRect(form->frmMain, &client);
    EXPECT_EQ(client.right, 563); // 375 * 1.5, rounded up
    EXPECT_EQ(client.bottom, 486);
    // Left, top, width and height are each scaled and rounded up at a half, and the far edges are
    // their sums. Panel2 has top 57 * 1.5 = 85.5, so 86, and height 267 * 1.5 = 400.5, so 401; its
    // bottom is 487, one more than the 486 of the client area.
    const struct {
        const char* name;
        RECT place;
    } rows[] = {
        {"Panel2", {0, 86, 563, 487}},   // top 85.5, height 400.5
        {"btnRun", {66, 23, 195, 59}},   // top 22.5, 129 x 36
        {"rbXP", {24, 30, 311, 56}},     // 287 x 25.5
        {"Label1", {11, 339, 490, 392}}, // left 10.5, 478.5 x 52.5
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const RECT place = placeOf(form->control(row.name));
        EXPECT_EQ(place.left, row.place.left);
        EXPECT_EQ(place.top, row.place.top);
        EXPECT_EQ(place.right, row.place.right);
        EXPECT_EQ(place.bottom, row.place.bottom);
    }
    // 16.5 rounds away from zero to 17, while Label1's 16 gives exactly 24.
    EXPECT_EQ(fontOf(form->btnRun).lfHeight, -17); // 11 * 1.5
    EXPECT_EQ(fontOf(form->Label1).lfHeight, -24);
}

TEST_F(Win32WindowTest, EachPairExcludesOnlyItsOwnPartner) {
    const auto checked = [](HWND w) { return SendMessageW(w, BM_GETCHECK, 0, 0) == BST_CHECKED; };
    // The starting choices, which other tests rely on when they click Run without choosing.
    EXPECT_TRUE(checked(form->rbInstal) && checked(form->rbXP) && checked(form->rb32Bit));
    EXPECT_FALSE(checked(form->rbUnInstal) || checked(form->rbWin7) || checked(form->rb64Bit));
    click(form->rb64Bit);
    EXPECT_TRUE(checked(form->rb64Bit) && !checked(form->rb32Bit));
    EXPECT_TRUE(checked(form->rbInstal) && checked(form->rbXP));
    click(form->rbWin7);
    // Three pairs must stay independent, so the earlier 64-bit choice has to survive a click in
    // another group box.
    EXPECT_TRUE(checked(form->rbWin7) && !checked(form->rbXP) && checked(form->rb64Bit));
}

TEST_F(Win32WindowTest, TabGoesButtonsThenEachGroupAndArrowsMoveWithinAPair) {
    // Tab stops: the two buttons, then each pair as one stop (as in any
    // Windows dialog, the arrow keys move between the pair's two buttons).
    std::vector<HWND> order{form->btnRun};
    // Five steps from btnRun pass four other stops and arrive back at it, which shows that the
    // cycle holds no further stop.
    for (int i = 0; i < 5; ++i) {
        order.push_back(GetNextDlgTabItem(form->frmMain, order.back(), FALSE));
    }
    EXPECT_EQ(order, (std::vector<HWND>{form->btnRun, form->btnClose, form->rbInstal, form->rbXP,
                                        form->rb32Bit, form->btnRun}));
    EXPECT_EQ(GetNextDlgGroupItem(form->GroupBox1, form->rbInstal, FALSE), form->rbUnInstal);
    EXPECT_EQ(GetNextDlgGroupItem(form->GroupBox2, form->rbXP, FALSE), form->rbWin7);
    // Starts from the second button to show that the arrow keys wrap round to the first.
    EXPECT_EQ(GetNextDlgGroupItem(form->GroupBox3, form->rb64Bit, FALSE), form->rb32Bit);
}

TEST_F(Win32WindowTest, RunLaunchesWhatTheChoicesSayOwnedByTheWindow) {
    click(form->rbUnInstal);
    click(form->rbWin7);
    click(form->rb64Bit);
    click(form->btnRun);
    ASSERT_EQ(platform.launcher.launches.size(), 2u);
    const std::string folder = fakes::kProgramFolder;
    // The log records questions, launches and sleeps in one sequence, so this also fixes their
    // order: confirm, unregister the DLL, pause, then run the setup. Uninstall supplies the /u
    // switches, and Windows 7 with 64-bit selects NT6x64.
    EXPECT_EQ(
        platform.log,
        (fakes::EventLog{"confirm Confirm: Are you sure to continue?",
                         "launch open regsvr32.exe [vsport.dll /u /s] in " + folder, "sleep 30",
                         "launch open vsbsetup.exe [/u] in " + folder + "NT6x64\\"}));
    for (const auto& request : platform.launcher.launches) {
        EXPECT_EQ(request.owner, reinterpret_cast<WindowHandle>(form->frmMain));
    }
    EXPECT_TRUE(busy());
}

TEST_F(Win32WindowTest, AMissingKitFolderIsReportedAndNothingStarts) {
    // The choices are untouched, so 32-bit is still selected, yet a missing 64-bit folder is
    // enough to stop Run. The log then holds only the message: the folders are checked before the
    // user is asked to confirm.
    platform.folders.remove("NT5x64");
    click(form->btnRun);
    EXPECT_EQ(platform.log, (fakes::EventLog{"message System file lose!"}));
    EXPECT_TRUE(idle());
}

TEST_F(Win32WindowTest, BusyTextCountsDotsAndEndsAfter26SecondsOnTheClock) {
    click(form->btnRun);
    ASSERT_TRUE(busy());
    // Until the first tick the label keeps its text.
    EXPECT_EQ(textOf(form->Label1), L"timWait");
    const std::wstring base = L"In processing, please wait";
    std::vector<std::wstring> texts;
    // Each tick adds one dot and the sixth starts again at one, so seven ticks end on two dots
    // with the clock at 7 * 150 = 1050 ms.
    for (int i = 0; i < 7; ++i) {
        tick(150);
        texts.push_back(textOf(form->Label1));
    }
    EXPECT_EQ(texts,
              (std::vector<std::wstring>{base + L".", base + L"..", base + L"...", base + L"....",
                                         base + L".....", base + L".", base + L".."}));
    // 1.05 s have passed; 25.949 s more leave it a millisecond short of 26.
    tick(24949);
    // The clock is at 1050 + 24949 = 25999 ms. However long the jump, it was a single tick and
    // added a single dot, the third.
    EXPECT_TRUE(busy());
    tick(1);
    EXPECT_TRUE(idle());
    // The tick that reaches 26000 ms ends the wait without adding a dot, so the three from the
    // tick before remain.
    EXPECT_EQ(textOf(form->Label1), base + L"...");
}

TEST_F(Win32WindowTest, TheRealTimerTicksWhileBusy) {
    click(form->btnRun);
    // The clock stands still, so the ticks only move the dots on.
    const DWORD until = GetTickCount() + 5000;
    // Stops at the first change of text, or after about five seconds if no tick comes, and then
    // the comparison below fails. QS_ALLINPUT includes timer messages, so the wait wakes for a
    // tick and otherwise looks again after 50 ms.
    while (textOf(form->Label1) == L"timWait" && GetTickCount() < until) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
        pumpMessages();
    }
    EXPECT_EQ(textOf(form->Label1), L"In processing, please wait.");
    // Real time has passed but the fake clock has not, so the wait cannot have ended.
    EXPECT_TRUE(busy());
}

TEST_F(Win32WindowTest, CloseRequestsAreRefusedWhileBusyAndObeyedAfterwards) {
    click(form->btnRun);
    ASSERT_TRUE(busy());
    SendMessageW(form->frmMain, WM_CLOSE, 0, 0);
    // The system command that Alt+F4 sends. Default handling turns it into WM_CLOSE, so both
    // routes must be refused.
    SendMessageW(form->frmMain, WM_SYSCOMMAND, SC_CLOSE, 0);
    pumpMessages();
    ASSERT_NE(form->frmMain, nullptr);
    EXPECT_TRUE(IsWindow(form->frmMain));
    EXPECT_TRUE(busy());

    tick(26000);
    ASSERT_TRUE(idle());
    // The handle is kept apart from the form, whose own field may change when the window is
    // destroyed.
    const HWND window = form->frmMain;
    click(form->btnClose);
    EXPECT_FALSE(IsWindow(window));
}

} // namespace
