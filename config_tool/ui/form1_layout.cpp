// Twips to Qt's pixels and back, through the form's own rounding rule, so
// that the Qt window and the Win32 window place every control alike.
#include "form1_layout.h"

namespace quillon::ui {

int toPixels(double twips) {
    return form::twipsToPixels(twips);
}

QRect toPixels(const Twips& at) {
    const form::PixelRect pixels = form::pixelRect(at);
    return QRect(pixels.left, pixels.top, pixels.width, pixels.height);
}

int toTwips(int pixels) {
    // Rounding is not undone: 22 twips become 1 pixel, which returns 15.
    return pixels * kTwipsPerPixel;
}

} // namespace quillon::ui
