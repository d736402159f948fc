// Where every control of Form1 sits, in twips, and the window's sizes.
//
// The form is laid out in twips (15 per pixel at 96 dots per inch); Qt scales
// the pixels for high-DPI screens. Positions are relative to the container:
// the window for the top-level controls, the frame for the controls inside a
// frame (a frame's origin is its outer top-left corner, caption included).
#pragma once

#include <QRect>

#include <optional>
#include <string_view>

namespace quillon::ui {

inline constexpr int kTwipsPerPixel = 15;

// The client area at start, and the window's two outer heights.
inline constexpr int kClientWidthTwips = 11850;
inline constexpr int kClientHeightTwips = 7560;
inline constexpr int kShortHeightTwips = 8000;
inline constexpr int kTallHeightTwips = 12000;
// Below this outer height the third click on "设备：" makes the window tall.
inline constexpr int kHeightToggleTwips = 10000;

struct Twips {
    int left;
    int top;
    int width;
    int height;
};

// The placement of the control with this object name ("Combo1", "Text2(0)",
// "Label3(17)"); nothing for a name the table does not hold.
std::optional<Twips> placementOf(std::string_view objectName);

// Twips to pixels, rounding to the nearest pixel.
int toPixels(double twips);
QRect toPixels(const Twips& at);
// Pixels back to twips.
int toTwips(int pixels);

} // namespace quillon::ui
