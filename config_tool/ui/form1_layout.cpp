#include "form1_layout.h"

#include <array>
#include <cmath>

namespace quillon::ui {

namespace {

struct Placement {
    std::string_view name;
    Twips at;
};

// The one geometry table of the form. Fields take the positions of the
// form's design; the captions beside them (whose places the design leaves
// open) end just left of their field, vertically centred on it.
constexpr std::array kLayout{
    // The window: adapter row, device list, module selector.
    Placement{"Combo1", {120, 240, 9975, 405}},
    Placement{"Command1", {10200, 240, 1215, 495}},
    Placement{"Label1(0)", {120, 690, 3375, 255}},
    Placement{"Label1(1)", {3660, 690, 3375, 255}},
    Placement{"ListView1", {120, 990, 9975, 1755}},
    Placement{"Command2", {10200, 990, 1245, 525}},
    Placement{"Label2", {180, 3120, 855, 315}},
    Placement{"Combo2", {1080, 3090, 3255, 360}},
    Placement{"Frame1", {180, 3630, 4035, 3735}},
    Placement{"TabStrip1", {4380, 3690, 5655, 375}},
    Placement{"Frame2", {4380, 4020, 5685, 3345}},
    Placement{"Command3", {10260, 4020, 1245, 525}},
    Placement{"Command4", {10260, 4770, 1245, 525}},
    Placement{"Command5", {10260, 5550, 1245, 525}},
    // The serial row, below the area shown at start.
    Placement{"Label6(0)", {210, 7800, 645, 285}},
    Placement{"Text5(0)", {870, 7770, 1155, 345}},
    Placement{"Label6(1)", {2220, 7800, 645, 285}},
    Placement{"Text5(1)", {2880, 7770, 495, 345}},
    Placement{"Label6(2)", {3570, 7800, 645, 285}},
    Placement{"Text5(2)", {4230, 7740, 495, 345}},
    Placement{"Label6(3)", {4950, 7770, 645, 285}},
    Placement{"Text5(3)", {5610, 7710, 495, 345}},
    Placement{"Label7", {6180, 7770, 5475, 225}},
    Placement{"Frame4", {210, 8190, 11445, 975}},
    Placement{"Frame3", {210, 9240, 11445, 1545}},

    // Frame1 "基础设置".
    Placement{"Label3(0)", {120, 375, 900, 255}},
    Placement{"Text1", {1050, 300, 2835, 405}},
    Placement{"Label3(1)", {120, 900, 930, 255}},
    Placement{"Check1(0)", {1080, 810, 795, 435}},
    Placement{"Label3(2)", {120, 1395, 960, 255}},
    Placement{"MBox1(0)", {1110, 1350, 1605, 345}},
    Placement{"Label3(3)", {120, 1935, 960, 255}},
    Placement{"MBox1(1)", {1110, 1890, 1605, 345}},
    Placement{"Label3(4)", {120, 2505, 960, 255}},
    Placement{"MBox1(2)", {1110, 2460, 1605, 345}},
    Placement{"Label3(5)", {120, 3120, 1470, 255}},
    Placement{"Check1(1)", {1620, 3030, 795, 435}},

    // Frame2, port 1 under the tab "端口1".
    Placement{"Label3(6)", {120, 322, 1710, 255}},
    Placement{"Combo3", {1860, 300, 1635, 300}},
    Placement{"Label3(7)", {120, 915, 1740, 255}},
    Placement{"Check2", {1890, 900, 735, 285}},
    Placement{"Text2(0)", {2610, 870, 885, 285}},
    Placement{"Label3(14)", {120, 1515, 1710, 255}},
    Placement{"MBox1(3)", {1860, 1470, 1605, 345}},
    Placement{"Label3(9)", {120, 2115, 1740, 255}},
    Placement{"Text2(1)", {1890, 2100, 885, 285}},
    Placement{"Label3(10)", {120, 2730, 1740, 255}},
    Placement{"Check3", {1890, 2700, 1395, 315}},

    // Frame4 "端口1". The packing captions run under their text box: the box
    // covers the blanks between the caption and its unit.
    Placement{"Label3(11)", {45, 210, 3255, 255}},
    Placement{"Text3", {1320, 180, 885, 315}},
    Placement{"Label3(12)", {3600, 210, 3315, 255}},
    Placement{"Text4", {4980, 180, 885, 315}},
    Placement{"Label3(13)", {7200, 195, 1530, 255}},
    Placement{"Check4", {8760, 210, 1515, 225}},
    Placement{"Label3(8)", {45, 622, 1245, 255}},
    Placement{"Combo4", {1320, 600, 1305, 300}},
    Placement{"Label3(15)", {3600, 555, 720, 255}},
    Placement{"Text2(2)", {4350, 510, 1275, 345}},

    // Frame3 "端口2". The IP pair and the domain-name pair share one spot.
    Placement{"Check8", {720, 330, 1725, 225}},
    Placement{"Label3(25)", {300, 742, 1140, 255}},
    Placement{"Combo6", {1470, 720, 1635, 300}},
    Placement{"Label3(24)", {300, 1125, 1410, 255}},
    Placement{"Check7", {1740, 1110, 735, 285}},
    Placement{"Text2(3)", {2460, 1110, 885, 285}},
    Placement{"Label3(23)", {3840, 412, 1260, 255}},
    Placement{"Combo5", {5130, 390, 1305, 300}},
    Placement{"Label3(17)", {4230, 840, 840, 255}},
    Placement{"MBox1(4)", {5100, 750, 1605, 345}},
    Placement{"Label3(16)", {4440, 810, 660, 255}},
    Placement{"Text2(5)", {5100, 750, 1275, 345}},
    Placement{"Label3(22)", {3900, 1155, 1170, 255}},
    Placement{"Text2(4)", {5100, 1140, 885, 285}},
    Placement{"Label3(21)", {7560, 180, 1200, 255}},
    Placement{"Check6", {8790, 150, 1395, 315}},
    Placement{"Label3(20)", {7440, 480, 3285, 255}},
    Placement{"Text7", {8790, 450, 885, 315}},
    Placement{"Label3(19)", {7440, 840, 3285, 255}},
    Placement{"Text6", {8790, 810, 885, 315}},
    Placement{"Label3(18)", {7200, 1155, 1530, 255}},
    Placement{"Check5", {8760, 1170, 1515, 225}},
};

} // namespace

std::optional<Twips> placementOf(std::string_view objectName) {
    for (const auto& placement : kLayout) {
        if (placement.name == objectName) {
            return placement.at;
        }
    }
    return std::nullopt;
}

int toPixels(double twips) { return static_cast<int>(std::lround(twips / kTwipsPerPixel)); }

QRect toPixels(const Twips& at) {
    // Edges are rounded, not sizes, so that controls that meet in twips meet
    // in pixels too.
    const int left = toPixels(at.left);
    const int top = toPixels(at.top);
    const int right = toPixels(at.left + at.width);
    const int bottom = toPixels(at.top + at.height);
    return QRect(left, top, right - left, bottom - top);
}

int toTwips(int pixels) { return pixels * kTwipsPerPixel; }

} // namespace quillon::ui
