// Form1 described as data: every control, where it sits and what it shows at
// start. Each front end builds its window from this one table and from
// nothing else, so that the Linux and the Windows window cannot drift apart.
//
// Geometry is in twips, 15 to a pixel at 96 dots per inch. A control's
// rectangle is relative to its parent: the window's client area for the
// top-level controls, the frame's outer top-left corner (caption included)
// for a control inside a frame. Convert with twipsToPixels / pixelRect: every
// edge is rounded on its own, so that controls that meet in twips meet in
// pixels at every DPI.
//
// The table lists the controls in creation order: a front end creates them
// in this order, which is also their stacking order (a later control lies
// above an earlier one that it overlaps). The keyboard order is tabOrder()
// (interaction.h).
#pragma once

#include "field_coding.h"

#include <cstdint>
#include <span>
#include <string_view>

namespace quillon::form {

inline constexpr int kTwipsPerPixel = 15; // at 96 dots per inch

// The window's caption; message boxes carry the program's name instead.
inline constexpr std::string_view kFormCaption = "Quillon";
// The client area at start, and the window's two outer heights (title bar
// and borders included).
inline constexpr int kClientWidthTwips = 11850;
inline constexpr int kClientHeightTwips = 7560;
inline constexpr int kShortHeightTwips = 8000;
inline constexpr int kTallHeightTwips = 12000;
// Below this outer height the third click on "设备：" makes the window tall;
// from it on, short.
inline constexpr int kHeightToggleTwips = 10000;
// The form's font: Chinese text of 9 points, 12 pixels at 96 dots per inch.
// Every caption is measured for it.
inline constexpr int kFontPoints = 9;

// The kinds of control are the core's ControlKind (field_coding.h).
using quillon::ControlKind;

struct Twips {
    int left;
    int top;
    int width;
    int height;
    bool operator==(const Twips&) const = default;
};

struct Rgb {
    std::uint8_t red;
    std::uint8_t green;
    std::uint8_t blue;
    bool operator==(const Rgb&) const = default;
};

struct ControlDesign {
    std::string_view name; // "Combo3", "Text2[0]", "Label3[17]"
    ControlKind type;
    std::string_view parent; // a Frame's name; empty for the window itself
    Twips at;
    // Caption of labels, check boxes, buttons, frames and the tab; starting
    // text of text boxes and of a list's entry field (lists start with no
    // entry chosen). Address boxes start empty.
    std::string_view text = {};
    std::span<const std::string_view> items = {}; // a list's entries, in order
    Rgb colour = {};                              // a ColourButton's face
    bool bold = false;
    bool enabled = true;
    std::string_view box = {}; // a GapCaption's text box
};

// Every control of Form1, in creation order.
std::span<const ControlDesign> form1Design();

// The control of that name ("Text2[0]"), or nullptr.
const ControlDesign* findControl(std::string_view name);

// Twips to pixels at `dpi` dots per inch (96: 15 twips a pixel; 144: 10),
// rounded to the nearest pixel, a half away from zero.
int twipsToPixels(double twips, int dpi = 96);

struct PixelRect {
    int left;
    int top;
    int width;
    int height;
    bool operator==(const PixelRect&) const = default;
};

// A twips rectangle in pixels: each edge rounded on its own, the size being
// what lies between the rounded edges.
PixelRect pixelRect(const Twips& at, int dpi = 96);

} // namespace quillon::form
