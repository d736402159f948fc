// The form's twips (form1_design.h of config_tool/form/) in Qt's pixels.
//
// The form is laid out in twips, 15 per pixel at 96 dots per inch; Qt
// scales the pixels for high-DPI screens, so the window converts at 96.
#pragma once

#include "form1_design.h"

#include <QRect>

namespace quillon::ui {

using form::kClientHeightTwips;
using form::kClientWidthTwips;
using form::kHeightToggleTwips;
using form::kShortHeightTwips;
using form::kTallHeightTwips;
using form::kTwipsPerPixel;
using form::Twips;

// Twips to pixels, rounding to the nearest pixel.
int toPixels(double twips);
// Every edge rounded on its own, so that controls that meet in twips meet in
// pixels too.
QRect toPixels(const Twips& at);
// Pixels back to twips.
int toTwips(int pixels);

} // namespace quillon::ui
