// The form's description (form1_design.h): the table of every control, and
// the conversions from its twips to pixels at any DPI.
#include "form1_design.h"

#include "field_codec.h"

#include <array>
#include <cmath>

namespace quillon::form {

namespace {

using enum ControlKind;

// The four network modes, in code order: the core's list, which the field
// coding and quillon-cli's mode words read too.
constexpr const auto& kNetworkModes = kNetworkModeItems;
// Combo4 and Combo5 share these items, and code selects them by index: Form_Load assigns 0 to
// Combo4 to mean an address. Changing the order would therefore change what an assigned index
// stands for, not just how the list looks.
constexpr std::array<std::string_view, 2> kAddressKinds{"IP", "域名"};

// Shared by the two search buttons; Command3 to Command5 spell out their own colours in the same
// place of their entries. The entries below are positional, so a {} holds the place of a member
// that is left empty, and dropping one would move the later values onto the wrong members. A
// control that names a frame is placed relative to that frame: Text1 at 1050, 300 in Frame1 at
// 180, 3630 lies at 1230, 3930 in the window. Read as a window position, 1050, 300 would fall on
// top of Combo1.
constexpr Rgb kWhite{255, 255, 255};

// Fields take the positions of the form's design; the captions beside them
// (whose places the design leaves open) end just left of their field,
// vertically centred on it.
constexpr std::array kForm1{
    // Adapter row.
    ControlDesign{"Combo1", List, {}, {120, 240, 9975, 405}},
    ControlDesign{"Command1", ColourButton, {}, {10200, 240, 1215, 495}, "搜索网卡", {}, kWhite},
    ControlDesign{"Label1[0]", Label, {}, {120, 690, 3375, 255}, "IP:"},
    ControlDesign{"Label1[1]", Label, {}, {3660, 690, 3375, 255}, "MAC:"},

    // Device list and module selector.
    ControlDesign{"ListView1", ReportList, {}, {120, 990, 9975, 1755}},
    ControlDesign{"Command2", ColourButton, {}, {10200, 990, 1245, 525}, "搜索设备", {}, kWhite},
    ControlDesign{"Label2", ClickLabel, {}, {180, 3120, 855, 315}, "设备：", {}, {}, true},
    ControlDesign{"Combo2", List, {}, {1080, 3090, 3255, 360}, "请选择"},

    // The three action buttons, disabled until a search finds modules.
    ControlDesign{"Command3",
                  ColourButton,
                  {},
                  {10260, 4020, 1245, 525},
                  "读取配置",
                  {},
                  {255, 224, 192},
                  false,
                  false},
    ControlDesign{"Command4",
                  ColourButton,
                  {},
                  {10260, 4770, 1245, 525},
                  "设置配置",
                  {},
                  {192, 192, 255},
                  false,
                  false},
    ControlDesign{"Command5",
                  ColourButton,
                  {},
                  {10260, 5550, 1245, 525},
                  "模块初始化",
                  {},
                  {192, 192, 192},
                  false,
                  false},

    // Frame1 "基础设置".
    ControlDesign{"Frame1", Frame, {}, {180, 3630, 4035, 3735}, "基础设置"},
    ControlDesign{"Label3[0]", Caption, "Frame1", {120, 375, 900, 255}, "设备名："},
    ControlDesign{"Text1", TextBox, "Frame1", {1050, 300, 2835, 405}},
    ControlDesign{"Label3[1]", Caption, "Frame1", {120, 900, 930, 255}, "DHCP："},
    ControlDesign{"Check1[0]", CheckBox, "Frame1", {1080, 810, 795, 435}, "开启"},
    ControlDesign{"Label3[2]", Caption, "Frame1", {120, 1395, 960, 255}, "设备IP："},
    ControlDesign{"MBox1[0]", AddressBox, "Frame1", {1110, 1350, 1605, 345}},
    ControlDesign{"Label3[3]", Caption, "Frame1", {120, 1935, 960, 255}, "子网掩码："},
    ControlDesign{"MBox1[1]", AddressBox, "Frame1", {1110, 1890, 1605, 345}},
    ControlDesign{"Label3[4]", Caption, "Frame1", {120, 2505, 960, 255}, "网关:"},
    ControlDesign{"MBox1[2]", AddressBox, "Frame1", {1110, 2460, 1605, 345}},
    ControlDesign{"Label3[5]", Caption, "Frame1", {120, 3120, 1470, 255}, "串口协商配置："},
    ControlDesign{"Check1[1]", CheckBox, "Frame1", {1620, 3030, 795, 435}, "开启"},

    // Frame2: port 1's network settings, headed by the one-tab strip, which
    // lies on the frame's top edge (the frame has no caption of its own).
    ControlDesign{"Frame2", Frame, {}, {4380, 4020, 5685, 3345}},
    ControlDesign{"TabStrip1", TabStrip, {}, {4380, 3690, 5655, 375}, "端口1"},
    ControlDesign{"Label3[6]", Caption, "Frame2", {120, 322, 1710, 255}, "网络模式："},
    ControlDesign{"Combo3", List, "Frame2", {1860, 300, 1635, 300}, "TCP SERVER", kNetworkModes},
    ControlDesign{"Label3[7]", Caption, "Frame2", {120, 915, 1740, 255}, "本地端口："},
    ControlDesign{"Check2", CheckBox, "Frame2", {1890, 900, 735, 285}, "随机"},
    ControlDesign{"Text2[0]", TextBox, "Frame2", {2610, 870, 885, 285}, "0"},
    ControlDesign{"Label3[14]", Caption, "Frame2", {120, 1515, 1710, 255}, "目的IP："},
    ControlDesign{"MBox1[3]", AddressBox, "Frame2", {1860, 1470, 1605, 345}},
    ControlDesign{"Label3[9]", Caption, "Frame2", {120, 2115, 1740, 255}, "目的端口号："},
    ControlDesign{"Text2[1]", TextBox, "Frame2", {1890, 2100, 885, 285}, "0"},
    ControlDesign{"Label3[10]", Caption, "Frame2", {120, 2730, 1740, 255}, "网线断开："},
    ControlDesign{"Check3", CheckBox, "Frame2", {1890, 2700, 1395, 315}, "关闭网络连接"},

    // The serial row, shared by both ports, below the area shown at start.
    ControlDesign{"Label6[0]", Label, {}, {210, 7800, 645, 285}, "波特率"},
    ControlDesign{"Text5[0]", TextBox, {}, {870, 7770, 1155, 345}, "115200"},
    ControlDesign{"Label6[1]", Label, {}, {2220, 7800, 645, 285}, "数据位"},
    ControlDesign{"Text5[1]", TextBox, {}, {2880, 7770, 495, 345}, "8"},
    ControlDesign{"Label6[2]", Label, {}, {3570, 7800, 645, 285}, "停止位"},
    ControlDesign{"Text5[2]", TextBox, {}, {4230, 7740, 495, 345}, "1"},
    ControlDesign{"Label6[3]", Label, {}, {4950, 7770, 645, 285}, "校验位"},
    ControlDesign{"Text5[3]", TextBox, {}, {5610, 7710, 495, 345}, "4"},
    ControlDesign{"Label7",
                  Label,
                  {},
                  {6180, 7770, 5475, 225},
                  "校验位: 0奇校验; 1偶校验; 2标志位(MARK,置1); 3空白位,4无校验"},

    // Frame4 "端口1": port 1's further settings. The packing captions run
    // under their text box: the box covers the blanks between the caption
    // and its unit.
    ControlDesign{"Frame4", Frame, {}, {210, 8190, 11445, 975}, "端口1"},
    ControlDesign{"Label3[11]",
                  GapCaption,
                  "Frame4",
                  {45, 210, 3255, 255},
                  "RX打包长度：         <=1024",
                  {},
                  {},
                  false,
                  true,
                  "Text3"},
    ControlDesign{"Text3", TextBox, "Frame4", {1320, 180, 885, 315}, "0"},
    ControlDesign{"Label3[12]",
                  GapCaption,
                  "Frame4",
                  {3600, 210, 3315, 255},
                  "RX打包超时：        （10ms）",
                  {},
                  {},
                  false,
                  true,
                  "Text4"},
    ControlDesign{"Text4", TextBox, "Frame4", {4980, 180, 885, 315}, "0"},
    ControlDesign{"Label3[13]", Caption, "Frame4", {7200, 195, 1530, 255}, "网络连接时： "},
    ControlDesign{"Check4", CheckBox, "Frame4", {8760, 210, 1515, 225}, "清空串口数据"},
    ControlDesign{"Label3[8]", Caption, "Frame4", {45, 622, 1245, 255}, "目的IP/域名："},
    ControlDesign{"Combo4", List, "Frame4", {1320, 600, 1305, 300}, "IP", kAddressKinds},
    ControlDesign{"Label3[15]", Caption, "Frame4", {3600, 555, 720, 255}, "DNS名："},
    ControlDesign{"Text2[2]", TextBox, "Frame4", {4350, 510, 1275, 345}},

    // Frame3 "端口2". The address pair and the domain-name pair share one
    // spot; port 2's destination kind shows one of them.
    ControlDesign{"Frame3", Frame, {}, {210, 9240, 11445, 1545}, "端口2"},
    ControlDesign{"Check8", CheckBox, "Frame3", {720, 330, 1725, 225}, "启用端口2", {}, {}, true},
    ControlDesign{"Label3[25]", Caption, "Frame3", {300, 742, 1140, 255}, "网络模式："},
    ControlDesign{"Combo6", List, "Frame3", {1470, 720, 1635, 300}, "TCP SERVER", kNetworkModes},
    ControlDesign{"Label3[24]", Caption, "Frame3", {300, 1125, 1410, 255}, "本地端口："},
    ControlDesign{"Check7", CheckBox, "Frame3", {1740, 1110, 735, 285}, "随机"},
    ControlDesign{"Text2[3]", TextBox, "Frame3", {2460, 1110, 885, 285}, "0"},
    ControlDesign{"Label3[23]", Caption, "Frame3", {3840, 412, 1260, 255}, "目的IP/域名："},
    ControlDesign{"Combo5", List, "Frame3", {5130, 390, 1305, 300}, "IP", kAddressKinds},
    ControlDesign{"Label3[17]", Caption, "Frame3", {4230, 840, 840, 255}, "目的IP："},
    ControlDesign{"MBox1[4]", AddressBox, "Frame3", {5100, 750, 1605, 345}},
    ControlDesign{"Label3[16]", Caption, "Frame3", {4440, 810, 660, 255}, "DNS名："},
    ControlDesign{"Text2[5]", TextBox, "Frame3", {5100, 750, 1275, 345}},
    ControlDesign{"Label3[22]", Caption, "Frame3", {3900, 1155, 1170, 255}, "目的端口号："},
    ControlDesign{"Text2[4]", TextBox, "Frame3", {5100, 1140, 885, 285}, "0"},
    ControlDesign{"Label3[21]", Caption, "Frame3", {7560, 180, 1200, 255}, "网线断开："},
    ControlDesign{"Check6", CheckBox, "Frame3", {8790, 150, 1395, 315}, "关闭网络连接"},
    ControlDesign{"Label3[20]",
                  GapCaption,
                  "Frame3",
                  {7440, 480, 3285, 255},
                  "RX打包长度：         <=1024",
                  {},
                  {},
                  false,
                  true,
                  "Text7"},
    ControlDesign{"Text7", TextBox, "Frame3", {8790, 450, 885, 315}, "0"},
    ControlDesign{"Label3[19]",
                  GapCaption,
                  "Frame3",
                  {7440, 840, 3285, 255},
                  "RX打包超时：        （10ms）",
                  {},
                  {},
                  false,
                  true,
                  "Text6"},
    ControlDesign{"Text6", TextBox, "Frame3", {8790, 810, 885, 315}, "0"},
    ControlDesign{"Label3[18]", Caption, "Frame3", {7200, 1155, 1530, 255}, "网络连接时： "},
    ControlDesign{"Check5", CheckBox, "Frame3", {8760, 1170, 1515, 225}, "清空串口数据"},
};

} // namespace

// The span refers to the static table itself, so it and pointers into it stay valid while the
// program runs. Frames stand ahead of the controls that name them as parent, which lets a single
// pass in table order create a parent before its children. Keep that order when adding entries.
std::span<const ControlDesign> form1Design() {
    return kForm1;
}

// Names match exactly, including case and index: "MBox1[0]" finds an entry, "MBox1" does not. The
// first match wins, so a second entry with the same name could never be reached through here.
// Form_Load uses the result for "ListView1" directly, which makes that entry a fixed part of the
// table.
const ControlDesign* findControl(std::string_view name) {
    for (const ControlDesign& control : kForm1) {
        if (control.name == name) {
            return &control;
        }
    }
    // An unknown name is an ordinary answer, not an error: checkFieldControls reports it as a
    // misfit, on which Form1's constructor stops the program.
    return nullptr;
}

// At 96 dpi, kTwipsPerPixel twips make one pixel; at 144 dpi the same length gives 1.5, which
// rounds to 2, and at 192 dpi exactly 2.
int twipsToPixels(double twips, int dpi) {
    // The product and the quotient are computed in double, so fractions survive until the one
    // rounding at the end. std::lround takes halves away from zero, whereas the cast alone would
    // cut 10.8 down to 10.
    return static_cast<int>(std::lround(twips * dpi / (kTwipsPerPixel * 96.0)));
}

// Rounds the edges rather than the size, so that controls which touch in twips also touch in
// pixels. With a left edge at 10.4 pixels and a width of 10.4, the edges become 10 and 21 and the
// width 11; a neighbour starting at 20.8 begins at 21 as well. Rounding the width by itself would
// give 10 and leave a gap of one pixel. In return, controls of equal size in twips can differ by a
// pixel, depending on where they start.
PixelRect pixelRect(const Twips& at, int dpi) {
    const int left = twipsToPixels(at.left, dpi);
    const int top = twipsToPixels(at.top, dpi);
    const int right = twipsToPixels(at.left + at.width, dpi);
    const int bottom = twipsToPixels(at.top + at.height, dpi);
    // The origin is that of the input: for a control inside a frame the rectangle is still
    // relative to the frame, and no parent offset is added. Summing two rounded offsets can also
    // miss the rounded sum by a pixel, as 0.4 and 0.4 give 0 while 0.8 gives 1.
    return {left, top, right - left, bottom - top};
}

} // namespace quillon::form
