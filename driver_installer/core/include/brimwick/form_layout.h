#pragma once

// frmMain as data: every control's kind, parent, place and caption, in the
// tab order, and the fonts. The Qt window and the Win32 window both build
// themselves from this one description, so that the two cannot drift apart.

#include <array>
#include <string_view>

namespace brimwick {

// Left and top edge relative to the parent's client area, width and height;
// pixels at 96 dots per inch (front ends scale them on denser screens).
struct Place {
    int left, top, width, height;
};

enum class ControlKind { Panel, PushButton, GroupBox, RadioButton, Label };

struct ControlEntry {
    std::string_view name;
    ControlKind kind;
    std::string_view parent; // "frmMain" for the form's own children
    Place place;
    std::string_view caption; // "&" marks the access key
    bool checked = false;     // radio buttons: checked when the window opens
    bool visible = true;
    bool ownFont = false; // the busy text's larger font instead of the form's
};

inline constexpr std::string_view kFormName = "frmMain";
inline constexpr std::string_view kFormCaption = "Manual Install/Uninstall dirvers";
inline constexpr int kFormClientWidth = 375;
inline constexpr int kFormClientHeight = 324;

// "MS Sans Serif" 8 point and, for the busy text, 12 point: given by their
// pixel heights at 96 dpi so that they keep their proportion to the layout.
inline constexpr std::string_view kFontFamily = "MS Sans Serif";
inline constexpr int kFormFontPixels = 11;
inline constexpr int kLabelFontPixels = 16;

// Parents come before their children; the order is also the tab order.
// clang-format off
inline constexpr std::array<ControlEntry, 14> kFormControls = {{
    {"Panel1", ControlKind::Panel, kFormName, {0, 0, 375, 57}, ""},
    {"btnRun", ControlKind::PushButton, "Panel1", {44, 15, 86, 24}, "Run"},
    {"btnClose", ControlKind::PushButton, "Panel1", {199, 15, 81, 25}, "Close(&X)"},
    {"Panel2", ControlKind::Panel, kFormName, {0, 57, 375, 267}, ""},
    {"GroupBox1", ControlKind::GroupBox, "Panel2", {44, 8, 239, 62}, "Operation types"},
    {"rbInstal", ControlKind::RadioButton, "GroupBox1", {17, 24, 65, 17}, "Install", true},
    {"rbUnInstal", ControlKind::RadioButton, "GroupBox1", {139, 25, 66, 17}, "Uninstall"},
    {"GroupBox2", ControlKind::GroupBox, "Panel2", {44, 76, 240, 66}, "operating system"},
    {"rbXP", ControlKind::RadioButton, "GroupBox2", {16, 20, 191, 17}, "Windows 2000 /XP/2003", true},
    {"rbWin7", ControlKind::RadioButton, "GroupBox2", {18, 41, 191, 17}, "Windows2008/Vista/Win7"},
    {"GroupBox3", ControlKind::GroupBox, "Panel2", {44, 151, 239, 64}, "Bits of operating system"},
    {"rb32Bit", ControlKind::RadioButton, "GroupBox3", {17, 24, 69, 17}, "32-bit", true},
    {"rb64Bit", ControlKind::RadioButton, "GroupBox3", {145, 25, 53, 17}, "64-bit"},
    // Fixed size: the busy text never resizes it.
    {"Label1", ControlKind::Label, "Panel2", {7, 226, 319, 35}, "timWait", false, false, true},
}};
// clang-format on

// The description of the control called `name`; throws std::out_of_range
// for a name that is not in the form.
const ControlEntry& formControl(std::string_view name);

// Its position in kFormControls.
std::size_t formControlIndex(std::string_view name);

} // namespace brimwick
