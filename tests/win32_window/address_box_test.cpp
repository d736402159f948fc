// The Win32 address box (controls.h) fed as the system feeds it: the shared
// table of pastes through the clipboard and WM_PASTE, which Ctrl+V,
// Shift+Insert and the edit control's context menu all send, and the keys
// that delete, compared with what the Linux box does.
#include "address_paste_cases.h"
#include "controls.h"

#include <gtest/gtest.h>
#include <string>

#include <windows.h>

namespace {

using quillon::win32::addressBoxDisplay;
using quillon::win32::makeAddressBox;
using quillon::win32::setAddressBoxText;

bool putOnClipboard(HWND owner, std::u16string_view text) {
    if (!OpenClipboard(owner)) {
        return false;
    }
    EmptyClipboard();
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(wchar_t));
    auto* chars = static_cast<wchar_t*>(GlobalLock(memory));
    for (std::size_t i = 0; i < text.size(); ++i) {
        chars[i] = static_cast<wchar_t>(text[i]);
    }
    chars[text.size()] = L'\0';
    GlobalUnlock(memory);
    const bool put = SetClipboardData(CF_UNICODETEXT, memory) != nullptr;
    CloseClipboard();
    return put;
}

std::pair<int, int> selectionOf(HWND edit) {
    DWORD from = 0;
    DWORD to = 0;
    SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
    return {static_cast<int>(from), static_cast<int>(to)};
}

class AddressBoxTest : public ::testing::Test {
  protected:
    void SetUp() override {
        edit = CreateWindowExW(0, L"EDIT", L"", WS_POPUP | ES_AUTOHSCROLL, 0, 0, 200, 30, nullptr,
                               nullptr, GetModuleHandleW(nullptr), nullptr);
        ASSERT_NE(edit, nullptr);
        makeAddressBox(edit);
    }
    void TearDown() override { DestroyWindow(edit); }

    HWND edit = nullptr;
};

TEST_F(AddressBoxTest, APasteIsOneEditAsInTheSharedTable) {
    for (const quillon::test::AddressPasteCase& paste : quillon::test::kAddressPasteCases) {
        const std::string what(paste.pasted.begin(), paste.pasted.end());
        setAddressBoxText(edit, paste.before);
        SendMessageW(edit, EM_SETSEL, static_cast<WPARAM>(paste.from), paste.to);
        ASSERT_TRUE(putOnClipboard(edit, paste.pasted)) << what;
        SendMessageW(edit, WM_PASTE, 0, 0);
        EXPECT_EQ(addressBoxDisplay(edit), paste.after) << what;
        // The box shows what it holds, and its caret where the paste left it
        // (a refused paste leaves the selection as it was).
        EXPECT_EQ(quillon::win32::windowText(edit), paste.after) << what;
        const auto [from, to] = selectionOf(edit);
        if (paste.cursor < 0) {
            EXPECT_EQ(from, paste.from) << what;
            EXPECT_EQ(to, paste.to) << what;
        } else {
            EXPECT_EQ(from, paste.cursor) << what;
            EXPECT_EQ(to, paste.cursor) << what;
        }
    }
}

// Home, Delete, Delete on a full address gives what the Linux box gives.
TEST_F(AddressBoxTest, DeleteLeavesTheCaretWhereItIs) {
    setAddressBoxText(edit, u"192.168.077.024");
    SendMessageW(edit, WM_KEYDOWN, VK_HOME, 0);
    SendMessageW(edit, WM_KEYDOWN, VK_DELETE, 0);
    SendMessageW(edit, WM_KEYDOWN, VK_DELETE, 0);
    EXPECT_EQ(addressBoxDisplay(edit), u"_92.168.077.024");
    EXPECT_EQ(selectionOf(edit), std::make_pair(0, 0));
}

} // namespace
