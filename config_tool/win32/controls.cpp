// The form's own kinds of control on Win32, each a stock control with a
// small subclass or owner drawing (controls.h lists them); their editing
// rules are the shared ones of config_tool/form/ (masked_address.h,
// interaction.h), so that they answer the user as the Linux window does.
#include "controls.h"

#include "interaction.h"

#include <algorithm>
#include <array>
#include <memory>

#include <commctrl.h>

namespace quillon::win32 {

// Copies unit by unit, which is exact here because wchar_t is 16 bits on Windows: a surrogate pair
// passes through as its two units.
std::wstring toWide(std::u16string_view text) {
    return std::wstring(text.begin(), text.end());
}

std::u16string fromWide(std::wstring_view text) {
    return std::u16string(text.begin(), text.end());
}

std::u16string windowText(HWND window) {
    const int length = GetWindowTextLengthW(window);
    // The extra element holds the terminator that GetWindowTextW writes. The reported length may
    // exceed the real one, so the string is cut to the count actually copied, and to nothing on
    // failure.
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    const int got = GetWindowTextW(window, text.data(), length + 1);
    text.resize(static_cast<std::size_t>(std::max(got, 0)));
    return fromWide(text);
}

void setWindowText(HWND window, std::u16string_view text) {
    // A string_view need not end in a null, so the text goes through toWide. The temporary lives
    // until the call returns.
    SetWindowTextW(window, toWide(text).c_str());
}

// --- Font ---------------------------------------------------------------

namespace {

// Called only when a font of the queried face exists, so being called at all is the answer. The
// flag belongs to faceInstalled, whose address arrives in the last parameter.
int CALLBACK noteFace(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found) {
    *reinterpret_cast<bool*>(found) = true;
    // Zero stops the enumeration; one match is enough.
    return 0;
}

bool faceInstalled(const wchar_t* face) {
    LOGFONTW query{};
    // DEFAULT_CHARSET matches the face in any character set, so only the name decides.
    query.lfCharSet = DEFAULT_CHARSET;
    lstrcpynW(query.lfFaceName, face, LF_FACESIZE);
    bool found = false;
    HDC screen = GetDC(nullptr);
    EnumFontFamiliesExW(screen, &query, noteFace, reinterpret_cast<LPARAM>(&found), 0);
    ReleaseDC(nullptr, screen);
    return found;
}

} // namespace

std::wstring formFontFace() {
    // Worked out on the first call and kept for the life of the process, since each probe
    // enumerates fonts. A font installed later is not noticed until the program restarts.
    static const std::wstring face = [] {
        // The Chinese dialog faces of the systems the tool is made for, then
        // the face a Linux system gives Wine (fonts-wqy-microhei).
        for (const wchar_t* candidate : {L"Microsoft YaHei UI", L"Microsoft YaHei", L"SimSun",
                                         L"WenQuanYi Micro Hei", L"WenQuanYi Zen Hei"}) {
            if (faceInstalled(candidate)) {
                return std::wstring(candidate);
            }
        }
        NONCLIENTMETRICSW metrics{};
        metrics.cbSize = sizeof(metrics);
        SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0);
        return std::wstring(metrics.lfMessageFont.lfFaceName);
    }();
    return face;
}

// The caller owns the returned font and must release it with DeleteObject, after the controls
// using it have stopped doing so.
HFONT createFormFont(int pixels, bool bold) {
    LOGFONTW font{};
    // A negative height asks for the character height without internal leading; a positive one
    // would mean the whole cell and give smaller letters. At 96 dpi, -12 is a 9 point font.
    font.lfHeight = -pixels;
    font.lfWeight = bold ? FW_BOLD : FW_NORMAL;
    font.lfCharSet = GB2312_CHARSET;
    font.lfQuality = CLEARTYPE_QUALITY;
    lstrcpynW(font.lfFaceName, formFontFace().c_str(), LF_FACESIZE);
    return CreateFontIndirectW(&font);
}

// --- Coloured buttons -----------------------------------------------------

void drawColourButton(const DRAWITEMSTRUCT& item, COLORREF colour) {
    const bool pressed = (item.itemState & ODS_SELECTED) != 0;
    const bool disabled = (item.itemState & ODS_DISABLED) != 0;
    const bool focused = (item.itemState & ODS_FOCUS) != 0;
    HDC dc = item.hDC;
    RECT face = item.rcItem;

    // Pressed: the colour's value divided by 1.15, hue and saturation kept.
    const auto darker = [](BYTE channel) { return static_cast<BYTE>(channel * 100 / 115); };
    // For example, a channel of 230 becomes 230 * 100 / 115 = 200. The product is computed as int,
    // so it cannot overflow a BYTE before the division.
    const COLORREF fill = pressed ? RGB(darker(GetRValue(colour)), darker(GetGValue(colour)),
                                        darker(GetBValue(colour)))
                                  : colour;
    HBRUSH faceBrush = CreateSolidBrush(fill);
    FillRect(dc, &face, faceBrush);
    DeleteObject(faceBrush);
    // System colour brushes belong to Windows and are not deleted, unlike the face brush above.
    FrameRect(dc, &face, GetSysColorBrush(focused ? COLOR_HIGHLIGHT : COLOR_3DSHADOW));

    // Holds a caption of up to 63 characters and its terminator; a longer one is drawn cut off.
    std::array<wchar_t, 64> text{};
    const int length = GetWindowTextW(item.hwndItem, text.data(), static_cast<int>(text.size()));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, disabled ? RGB(0x8c, 0x8c, 0x8c) : GetSysColor(COLOR_BTNTEXT));
    if (pressed) {
        // Moved only after the face and border are painted, so the caption alone shifts by a pixel
        // while the button is down.
        OffsetRect(&face, 1, 1);
    }
    DrawTextW(dc, text.data(), length, &face, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
}

void drawListEntry(const DRAWITEMSTRUCT& item) {
    HDC dc = item.hDC;
    RECT at = item.rcItem;
    const bool highlighted = (item.itemState & ODS_SELECTED) != 0;
    FillRect(dc, &at, GetSysColorBrush(highlighted ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    // An item number of -1 means there is no entry to draw, as in an empty list. The background is
    // already filled by then, so no old pixels remain.
    if (static_cast<int>(item.itemID) < 0) {
        return;
    }
    const LRESULT length = SendMessageW(item.hwndItem, CB_GETLBTEXTLEN, item.itemID, 0);
    if (length == CB_ERR) {
        return;
    }
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    SendMessageW(item.hwndItem, CB_GETLBTEXT, item.itemID, reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<std::size_t>(length));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(highlighted ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    at.left += 2;
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &at,
              DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_LEFT);
}

// --- Address boxes ----------------------------------------------------------

namespace {

// A subclass is identified by its procedure together with this number, so the removal in
// WM_NCDESTROY must pass the same number as the installation.
constexpr UINT_PTR kAddressBoxId = 1;
constexpr UINT_PTR kClickLabelId = 2;
constexpr UINT_PTR kGapLabelId = 3;

// The model of an address box, kept beside its subclass so that the box's
// helpers below find it.
constexpr wchar_t kAddressProperty[] = L"Quillon.Address";
constexpr wchar_t kGapProperty[] = L"Quillon.Gap";

form::MaskedAddress* addressOf(HWND edit) {
    return static_cast<form::MaskedAddress*>(GetPropW(edit, kAddressProperty));
}

std::pair<int, int> selectionOf(HWND edit) {
    DWORD from = 0;
    DWORD to = 0;
    SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
    return {static_cast<int>(from), static_cast<int>(to)};
}

// Shows the model's text and cursor.
void showAddress(HWND edit, const form::MaskedAddress& address) {
    DefSubclassProc(edit, WM_SETTEXT, 0,
                    reinterpret_cast<LPARAM>(toWide(address.display()).c_str()));
    SendMessageW(edit, EM_SETSEL, static_cast<WPARAM>(address.cursor()), address.cursor());
}

// Returns an empty text when the clipboard cannot be opened or holds no text. The handle stays the
// clipboard's property, so it is unlocked but not freed, and the characters are copied before the
// clipboard is closed.
std::u16string clipboardText(HWND owner) {
    std::u16string text;
    if (!OpenClipboard(owner)) {
        return text;
    }
    if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
        if (const auto* chars = static_cast<const wchar_t*>(GlobalLock(data))) {
            // At most a screenful: the box takes 15 characters anyway.
            const std::size_t size = GlobalSize(data) / sizeof(wchar_t);
            std::size_t length = 0;
            while (length < size && length < 4096 && chars[length] != L'\0') {
                ++length;
            }
            text = fromWide(std::wstring_view(chars, length));
            GlobalUnlock(data);
        }
    }
    CloseClipboard();
    return text;
}

LRESULT CALLBACK addressBoxProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                DWORD_PTR data) {
    auto* address = reinterpret_cast<form::MaskedAddress*>(data);
    // The selection is asked for only by the messages that edit: every
    // message of the box passes here, painting and mouse moves included,
    // and asking on each of them made a box's first paint take about 30 ms
    // under Wine (a third of the whole window's).
    switch (message) {
    case WM_CHAR: {
        const auto [from, to] = selectionOf(edit);
        const auto c = static_cast<wchar_t>(wParam);
        if (c == L'\b') {
            address->backspace(from, to);
        } else if (c == 0x01) { // Ctrl+A
            SendMessageW(edit, EM_SETSEL, 0, -1);
            return 0;
        } else if (c == 0x16) { // Ctrl+V
            SendMessageW(edit, WM_PASTE, 0, 0);
            return 0;
        } else if (c == 0x18) { // Ctrl+X
            SendMessageW(edit, WM_CUT, 0, 0);
            return 0;
        } else if (c == 0x03) { // Ctrl+C
            return DefSubclassProc(edit, message, wParam, lParam);
        } else if (c < 0x20 || c == 0x7f || (c >= 0xd800 && c <= 0xdfff)) {
            return 0; // Enter, Escape, Ctrl+Z and halves of characters change nothing
        } else {
            const char16_t typed = static_cast<char16_t>(c);
            address->type(std::u16string_view(&typed, 1), from, to);
        }
        showAddress(edit, *address);
        return 0;
    }
    case WM_KEYDOWN:
        if (wParam == VK_DELETE) {
            const auto [from, to] = selectionOf(edit);
            address->del(from, to);
            showAddress(edit, *address);
            return 0;
        }
        if ((wParam == VK_LEFT || wParam == VK_RIGHT || wParam == VK_HOME || wParam == VK_END) &&
            GetKeyState(VK_SHIFT) >= 0) {
            // Moved as the edit control moves, then off a dot.
            const LRESULT result = DefSubclassProc(edit, message, wParam, lParam);
            const auto [at, end] = selectionOf(edit);
            address->moveCursor(at, wParam != VK_LEFT && wParam != VK_HOME);
            if (address->cursor() != at || end != at) {
                SendMessageW(edit, EM_SETSEL, static_cast<WPARAM>(address->cursor()),
                             address->cursor());
            }
            return result;
        }
        break;
    case WM_PASTE: {
        // One edit, decided by the whole pasted text (Ctrl+V, Shift+Insert
        // and the context menu all come here); a refused paste leaves the
        // box, its caret and its selection as they were.
        const std::u16string pasted = clipboardText(edit);
        if (form::addressPasteKind(pasted) == form::AddressPaste::Refused) {
            return 0;
        }
        const auto [from, to] = selectionOf(edit);
        address->paste(pasted, from, to);
        showAddress(edit, *address);
        return 0;
    }
    case WM_KILLFOCUS: {
        // The caret stays where the user left it, for a paste from the
        // context menu while the box has no focus.
        const auto [from, to] = selectionOf(edit);
        address->moveCursor(to == from ? from : to, true);
        break;
    }
    case WM_CONTEXTMENU:
        // The system's menu gives the box the focus with the selection it
        // shows (its start, for a box filled from code); its paste goes in
        // at the box's caret, as Ctrl+V does.
        if (GetFocus() != edit) {
            SetFocus(edit);
            SendMessageW(edit, EM_SETSEL, static_cast<WPARAM>(address->cursor()),
                         address->cursor());
        }
        break;
    case WM_CUT:
        DefSubclassProc(edit, WM_COPY, 0, 0);
        [[fallthrough]];
    case WM_CLEAR: {
        const auto [from, to] = selectionOf(edit);
        address->del(from, to);
        showAddress(edit, *address);
        return 0;
    }
    case WM_UNDO:
    case EM_UNDO:
        return 0;
    case WM_SETTEXT: // from outside: laid onto the mask as a program's text is
        address->setText(lParam ? fromWide(reinterpret_cast<const wchar_t*>(lParam)) : u"");
        DefSubclassProc(edit, WM_SETTEXT, 0,
                        reinterpret_cast<LPARAM>(toWide(address->display()).c_str()));
        return TRUE;
    case WM_NCDESTROY:
        RemoveWindowSubclass(edit, addressBoxProc, kAddressBoxId);
        RemovePropW(edit, kAddressProperty);
        delete address;
        break;
    default:
        break;
    }
    return DefSubclassProc(edit, message, wParam, lParam);
}

} // namespace

void makeAddressBox(HWND edit) {
    auto* address = new form::MaskedAddress();
    SendMessageW(edit, EM_LIMITTEXT, form::MaskedAddress::kLength, 0);
    SetPropW(edit, kAddressProperty, address);
    SetWindowSubclass(edit, addressBoxProc, kAddressBoxId, reinterpret_cast<DWORD_PTR>(address));
    DefSubclassProc(edit, WM_SETTEXT, 0,
                    reinterpret_cast<LPARAM>(toWide(address->display()).c_str()));
}

std::u16string addressBoxDisplay(HWND edit) {
    const form::MaskedAddress* address = addressOf(edit);
    return address ? address->display() : std::u16string();
}

void setAddressBoxText(HWND edit, std::u16string_view text) {
    if (form::MaskedAddress* address = addressOf(edit)) {
        address->setText(text);
        DefSubclassProc(edit, WM_SETTEXT, 0,
                        reinterpret_cast<LPARAM>(toWide(address->display()).c_str()));
        // A box that is not being edited shows its text from the start.
        if (GetFocus() != edit) {
            SendMessageW(edit, EM_SETSEL, 0, 0);
        }
    }
}

// --- Editable lists -----------------------------------------------------------

int EditableList::count() const {
    return static_cast<int>(SendMessageW(combo_, CB_GETCOUNT, 0, 0));
}

// An index outside the list gives an empty text. The length reported may be larger than the entry,
// so the count really copied decides the final size.
std::u16string EditableList::item(int index) const {
    const LRESULT length = SendMessageW(combo_, CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0);
    if (length == CB_ERR) {
        return {};
    }
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    const LRESULT got = SendMessageW(combo_, CB_GETLBTEXT, static_cast<WPARAM>(index),
                                     reinterpret_cast<LPARAM>(text.data()));
    text.resize(got == CB_ERR ? 0 : static_cast<std::size_t>(got));
    return fromWide(text);
}

std::u16string EditableList::text() const {
    return windowText(combo_);
}

void EditableList::setText(std::u16string_view text) {
    setWindowText(combo_, text);
}

void EditableList::setIndex(int index) {
    // With three entries, 3 or -5 is treated as -1, so index_ never holds a position the list does
    // not have. CB_SETCURSEL sends no CBN_SELCHANGE, which is why `chosen` does not run.
    if (index < 0 || index >= count()) {
        index = -1;
    }
    index_ = index;
    SendMessageW(combo_, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    hideSelectionUnlessFocused();
}

// Choosing an entry selects the entry field's text; a list that is not
// being edited shows its text plainly.
void EditableList::hideSelectionUnlessFocused() {
    HWND focus = GetFocus();
    // The focus normally sits in the edit control inside the combo box, hence the look at the
    // parent as well.
    if (focus != combo_ && GetParent(focus) != combo_) {
        // A start of -1 removes the selection.
        SendMessageW(combo_, CB_SETEDITSEL, 0, MAKELPARAM(static_cast<WORD>(-1), 0));
    }
}

void EditableList::clear() {
    SendMessageW(combo_, CB_RESETCONTENT, 0, 0);
    index_ = -1;
}

void EditableList::addItem(std::u16string_view item) {
    // Without CBS_SORT the entry goes to the end, so index_ still names the same entry.
    SendMessageW(combo_, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(toWide(item).c_str()));
}

void EditableList::notify(int code, const std::function<void(int)>& chosen) {
    const auto choose = [&](int index) {
        if (form::isListChoice(index_, index)) {
            index_ = index;
            if (chosen) {
                chosen(index);
            }
        }
    };
    switch (code) {
    case CBN_KILLFOCUS:
        SendMessageW(combo_, CB_SETEDITSEL, 0, MAKELPARAM(static_cast<WORD>(-1), 0));
        break;
    case CBN_SELCHANGE:
        // While the list is open the highlight follows the mouse and the
        // keys; only closing it on an entry chooses.
        if (!SendMessageW(combo_, CB_GETDROPPEDSTATE, 0, 0)) {
            choose(static_cast<int>(SendMessageW(combo_, CB_GETCURSEL, 0, 0)));
        }
        break;
    case CBN_SELENDOK:
        choose(static_cast<int>(SendMessageW(combo_, CB_GETCURSEL, 0, 0)));
        break;
    case CBN_SELENDCANCEL:
        // Closed without a choice: what was chosen stays chosen, and with
        // nothing chosen the entry field keeps the typed text.
        if (index_ >= 0) {
            SendMessageW(combo_, CB_SETCURSEL, static_cast<WPARAM>(index_), 0);
        } else if (SendMessageW(combo_, CB_GETCURSEL, 0, 0) != CB_ERR) {
            const std::u16string typed = text();
            SendMessageW(combo_, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
            setText(typed);
        }
        break;
    case CBN_EDITCHANGE: {
        // Typing chooses nothing; once the text differs from the chosen
        // entry, no entry is chosen (reported as -1), and the text stays as
        // typed.
        const std::u16string typed = text();
        if (index_ >= 0 && form::listIndexAfterTyping(index_, item(index_), typed) < 0) {
            DWORD from = 0;
            DWORD to = 0;
            SendMessageW(combo_, CB_GETEDITSEL, reinterpret_cast<WPARAM>(&from),
                         reinterpret_cast<LPARAM>(&to));
            index_ = -1;
            SendMessageW(combo_, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
            setText(typed);
            SendMessageW(combo_, CB_SETEDITSEL, 0, MAKELPARAM(from, to));
            if (chosen) {
                chosen(-1);
            }
        }
        break;
    }
    default:
        break;
    }
}

// --- Labels ---------------------------------------------------------------------

namespace {

struct ClickState {
    std::function<void()> clicked;
    bool pressed = false;
};

LRESULT CALLBACK clickLabelProc(HWND label, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                DWORD_PTR data) {
    auto* state = reinterpret_cast<ClickState*>(data);
    switch (message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: // the second click of a quick pair is a click too
        state->pressed = true;
        // Capture brings the button's release here even when the mouse has left the label, so
        // `pressed` cannot stay set.
        SetCapture(label);
        return 0;
    case WM_LBUTTONUP: {
        // Saved first because ReleaseCapture sends WM_CAPTURECHANGED, which clears the flag.
        const bool wasPressed = state->pressed;
        state->pressed = false;
        if (GetCapture() == label) {
            ReleaseCapture();
        }
        RECT client{};
        GetClientRect(label, &client);
        // The coordinates are signed: a release 5 pixels left of the label arrives as 0xFFFB,
        // which must read as -5 and not 65531.
        const POINT at{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
        if (wasPressed && PtInRect(&client, at) && state->clicked) {
            // Runs last, with the press forgotten and the capture released, so a handler that
            // opens a modal box leaves the mouse free.
            state->clicked();
        }
        return 0;
    }
    // Another window took the mouse, so the press is abandoned and a later release is no click.
    case WM_CAPTURECHANGED:
        state->pressed = false;
        break;
    case WM_NCDESTROY:
        RemoveWindowSubclass(label, clickLabelProc, kClickLabelId);
        delete state;
        break;
    default:
        break;
    }
    return DefSubclassProc(label, message, wParam, lParam);
}

struct Gap {
    int left;
    int right;
};

LRESULT CALLBACK gapLabelProc(HWND label, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                              DWORD_PTR data) {
    const auto* gap = reinterpret_cast<Gap*>(data);
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(label, &paint);
        RECT all{};
        GetClientRect(label, &all);
        auto brush = reinterpret_cast<HBRUSH>(SendMessageW(GetParent(label), WM_CTLCOLORSTATIC,
                                                           reinterpret_cast<WPARAM>(dc),
                                                           reinterpret_cast<LPARAM>(label)));
        FillRect(dc, &all, brush ? brush : GetSysColorBrush(COLOR_BTNFACE));
        HGDIOBJ old =
            SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(label, WM_GETFONT, 0, 0)));
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, GetSysColor(IsWindowEnabled(label) ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));

        const std::wstring caption = toWide(windowText(label));
        const std::u16string text = fromWide(caption);
        const form::GapCaptionParts parts = form::splitGapCaption(text);
        const std::wstring before = toWide(parts.before);
        const std::wstring after = toWide(parts.after);
        const form::GapCaptionPlaces places = form::gapCaptionPlaces(gap->left, gap->right);
        RECT left{all.left, all.top, places.beforeEnd, all.bottom};
        RECT right{places.afterStart, all.top, all.right, all.bottom};
        const UINT flags = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX;
        DrawTextW(dc, before.c_str(), static_cast<int>(before.size()), &left, flags | DT_RIGHT);
        DrawTextW(dc, after.c_str(), static_cast<int>(after.size()), &right, flags | DT_LEFT);
        SelectObject(dc, old);
        EndPaint(label, &paint);
        return 0;
    }
    case WM_NCDESTROY:
        RemoveWindowSubclass(label, gapLabelProc, kGapLabelId);
        RemovePropW(label, kGapProperty);
        delete gap;
        break;
    default:
        break;
    }
    return DefSubclassProc(label, message, wParam, lParam);
}

} // namespace

// The label needs the SS_NOTIFY style; without it a static control lets mouse messages pass to the
// window beneath. `clicked` may be empty, in which case clicks are swallowed.
void makeClickLabel(HWND label, std::function<void()> clicked) {
    SetWindowSubclass(label, clickLabelProc, kClickLabelId,
                      reinterpret_cast<DWORD_PTR>(new ClickState{std::move(clicked)}));
}

void makeGapLabel(HWND label, int gapLeft, int gapRight) {
    // A repeated call, as after a move or resize, changes the stored gap in place and installs
    // nothing new.
    if (auto* gap = static_cast<Gap*>(GetPropW(label, kGapProperty))) {
        *gap = Gap{gapLeft, gapRight};
        InvalidateRect(label, nullptr, TRUE);
        return;
    }
    auto* gap = new Gap{gapLeft, gapRight};
    SetPropW(label, kGapProperty, gap);
    SetWindowSubclass(label, gapLabelProc, kGapLabelId, reinterpret_cast<DWORD_PTR>(gap));
    InvalidateRect(label, nullptr, TRUE);
}

} // namespace quillon::win32
