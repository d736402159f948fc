// The window's description: the table both front ends build from.
#include "form1_design.h"

#include <gtest/gtest.h>
#include <set>
#include <string>

using namespace quillon::form;

namespace {

// Checks the control table that form1Design() returns: first its structure as a whole, then
// sampled rows looked up by exact name through findControl, then list entries, colours and fonts.
// The last test leaves the table and checks the conversion from twips to pixels, first single
// values and then whole rectangles. The tests share no state, so they can run in any order.
TEST(Form1Design, NamesAreUniqueAndParentsAreFramesListedBefore) {
    std::set<std::string_view> seen;
    std::set<std::string_view> frames;
    for (const ControlDesign& control : form1Design()) {
        EXPECT_TRUE(seen.insert(control.name).second) << control.name;
        if (!control.parent.empty()) {
            EXPECT_TRUE(frames.count(control.parent) == 1)
                << control.name << " in " << control.parent;
        }
        // A frame joins the set only after its own parent was checked, so a child listed before
        // its frame fails, and so does a frame that names itself as parent.
        if (control.type == ControlKind::Frame) {
            frames.insert(control.name);
        }
    }
    // The set holds distinct names, so a repeated row cannot help to reach 80; adding or removing
    // a control means changing this number.
    EXPECT_EQ(seen.size(), 80u);
    EXPECT_EQ(frames, (std::set<std::string_view>{"Frame1", "Frame2", "Frame3", "Frame4"}));
}

TEST(Form1Design, ControlsAsTheFormHasThem) {
    struct Row {
        const char* name;
        ControlKind type;
        const char* parent;
        // Left, top, width and height, counted from the parent frame's corner if there is one:
        // Text2[0] at (2610, 870) in Frame2 at (4380, 4020) lies at (6990, 4890) in the window.
        Twips at;
        const char* text;
    };
    const Row rows[] = {
        {"Combo1", ControlKind::List, "", {120, 240, 9975, 405}, ""},
        {"Label2", ControlKind::ClickLabel, "", {180, 3120, 855, 315}, "设备："},
        {"TabStrip1", ControlKind::TabStrip, "", {4380, 3690, 5655, 375}, "端口1"},
        {"Frame2", ControlKind::Frame, "", {4380, 4020, 5685, 3345}, ""},
        {"Text2[0]", ControlKind::TextBox, "Frame2", {2610, 870, 885, 285}, "0"},
        {"MBox1[4]", ControlKind::AddressBox, "Frame3", {5100, 750, 1605, 345}, ""},
        {"Label3[17]", ControlKind::Caption, "Frame3", {4230, 840, 840, 255}, "目的IP："},
        {"Label3[13]", ControlKind::Caption, "Frame4", {7200, 195, 1530, 255}, "网络连接时： "},
        {"Check1[1]", ControlKind::CheckBox, "Frame1", {1620, 3030, 795, 435}, "开启"},
        {"Text5[3]", ControlKind::TextBox, "", {5610, 7710, 495, 345}, "4"},
        {"Combo2", ControlKind::List, "", {1080, 3090, 3255, 360}, "请选择"},
    };
    for (const Row& row : rows) {
        const ControlDesign* control = findControl(row.name);
        // The lines below dereference the pointer, so a missing name has to end the test here; the
        // rows after it are then not checked.
        ASSERT_NE(control, nullptr) << row.name;
        EXPECT_EQ(control->type, row.type) << row.name;
        EXPECT_EQ(control->parent, row.parent) << row.name;
        EXPECT_EQ(control->at, row.at) << row.name;
        EXPECT_EQ(control->text, row.text) << row.name;
    }
    // An array element is found by its name in square brackets only, and an index the form does
    // not have gives null, not a neighbour.
    EXPECT_EQ(findControl("Text2(0)"), nullptr);
    EXPECT_EQ(findControl("Label3[26]"), nullptr);
}

TEST(Form1Design, ListsButtonsAndFonts) {
    const ControlDesign* mode = findControl("Combo6");
    ASSERT_NE(mode, nullptr);
    // The size is asserted before indexing, since items[2] of a shorter list would be read out of
    // range.
    ASSERT_EQ(mode->items.size(), 4u);
    EXPECT_EQ(mode->items[1], "TCP CLENT");
    EXPECT_EQ(mode->items[2], "UDP SERVER "); // the trailing blank is the system's
    const ControlDesign* kind = findControl("Combo5");
    ASSERT_NE(kind, nullptr);
    ASSERT_EQ(kind->items.size(), 2u);
    EXPECT_EQ(kind->items[1], "域名");
    EXPECT_TRUE(findControl("Combo1")->items.empty());

    EXPECT_EQ(findControl("Command1")->colour, (Rgb{255, 255, 255}));
    EXPECT_TRUE(findControl("Command1")->enabled);
    EXPECT_EQ(findControl("Command3")->colour, (Rgb{255, 224, 192}));
    EXPECT_EQ(findControl("Command4")->colour, (Rgb{192, 192, 255}));
    EXPECT_EQ(findControl("Command5")->colour, (Rgb{192, 192, 192}));
    EXPECT_EQ(findControl("Command5")->text, "模块初始化");
    EXPECT_FALSE(findControl("Command5")->enabled);

    std::set<std::string_view> bold;
    // Walking the whole table catches a control that is bold by mistake, which looking up the two
    // expected names would miss.
    for (const ControlDesign& control : form1Design()) {
        if (control.bold) {
            bold.insert(control.name);
        }
    }
    EXPECT_EQ(bold, (std::set<std::string_view>{"Label2", "Check8"}));

    EXPECT_EQ(findControl("Label3[11]")->type, ControlKind::GapCaption);
    EXPECT_EQ(findControl("Label3[11]")->box, "Text3");
    EXPECT_EQ(findControl("Label3[19]")->box, "Text6");
}

// Edges are rounded one by one: a half away from zero.
TEST(Form1Design, TwipsToPixels) {
    // Without a second argument the scale is 96 dpi: 1440 / 96 = 15 twips to a pixel. At 144 dpi a
    // pixel is 10 twips, at 120 dpi 12.
    EXPECT_EQ(twipsToPixels(7560), 504);
    EXPECT_EQ(twipsToPixels(2493.75), 166);   // 166.25
    EXPECT_EQ(twipsToPixels(1246.875), 83);   // 83.125
    EXPECT_EQ(twipsToPixels(322), 21);        // 21.47
    EXPECT_EQ(twipsToPixels(322, 144), 32);   // 32.2
    EXPECT_EQ(twipsToPixels(1335, 144), 134); // 133.5
    EXPECT_EQ(twipsToPixels(742, 120), 62);   // 61.83

    // Combo1 at 96 dpi: 120/15 = 8, 240/15 = 16, right 10095/15 = 673,
    // bottom 645/15 = 43.
    EXPECT_EQ(pixelRect({120, 240, 9975, 405}), (PixelRect{8, 16, 665, 27}));
    // Label3[6]: top 322 -> 21.47 -> 21, bottom 577 -> 38.47 -> 38.
    EXPECT_EQ(pixelRect({120, 322, 1710, 255}), (PixelRect{8, 21, 114, 17}));
    // At 144 dpi: left 4380 -> 438, top 3690 -> 369, right 10035 -> 1003.5
    // -> 1004, bottom 4065 -> 406.5 -> 407.
    EXPECT_EQ(pixelRect({4380, 3690, 5655, 375}, 144), (PixelRect{438, 369, 566, 38}));
}

} // namespace
