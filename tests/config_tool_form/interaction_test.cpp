// The interaction rules that both windows ask (interaction.h), without a
// toolkit: check boxes, typing in lists, captions, the event table, the
// device list's choice, the tab order and focus, and pastes into address
// boxes.
#include "form1_design.h"
#include "interaction.h"
#include "result.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using namespace quillon;
using namespace quillon::form;

TEST(Interaction, ACheckBoxClickNeverGrays) {
    EXPECT_EQ(checkStateAfterClick(kUnchecked), kChecked);
    EXPECT_EQ(checkStateAfterClick(kChecked), kUnchecked);
    EXPECT_EQ(checkStateAfterClick(kGrayed), kChecked);
}

TEST(Interaction, TypingInAListDropsTheChoiceOnceTheTextDiffers) {
    using std::string_view;
    EXPECT_EQ(listIndexAfterTyping(2, string_view("UDP"), string_view("UDP")), 2);
    EXPECT_EQ(listIndexAfterTyping(2, string_view("UDP"), string_view("UD")), -1);
    EXPECT_EQ(listIndexAfterTyping(-1, string_view(""), string_view("UDP")), -1);
    // The list's own choices: an entry other than the one chosen.
    EXPECT_TRUE(isListChoice(-1, 0));
    EXPECT_TRUE(isListChoice(0, 1));
    EXPECT_FALSE(isListChoice(1, 1));
    EXPECT_FALSE(isListChoice(1, -1));
}

TEST(Interaction, CaptionsEndAtTheirFieldUnlessTooWide) {
    EXPECT_EQ(captionAlignment(ControlKind::Caption, 50, 60), Alignment::Right);
    EXPECT_EQ(captionAlignment(ControlKind::Caption, 60, 60), Alignment::Right);
    EXPECT_EQ(captionAlignment(ControlKind::Caption, 61, 60), Alignment::Left);
    EXPECT_EQ(captionAlignment(ControlKind::Label, 10, 60), Alignment::Left);
    EXPECT_EQ(captionAlignment(ControlKind::ClickLabel, 10, 60), Alignment::Left);
}

TEST(Interaction, AGapCaptionSplitsAroundItsBox) {
    const struct {
        std::u16string_view caption, before, after;
    } cases[] = {
        {u"RX打包长度：         <=1024", u"RX打包长度：", u"<=1024"},
        {u"RX打包超时：        （10ms）", u"RX打包超时：", u"（10ms）"},
        {u"网络连接时： ", u"网络连接时： ", u""}, // one blank is no gap
        {u"A  ", u"A", u""},
        {u"A  B  C ", u"A", u"B  C"},
    };
    for (const auto& c : cases) {
        const GapCaptionParts parts = splitGapCaption(c.caption);
        EXPECT_EQ(parts.before, c.before);
        EXPECT_EQ(parts.after, c.after);
    }
    const GapCaptionPlaces places = gapCaptionPlaces(88, 146);
    EXPECT_EQ(places.beforeEnd, 86);
    EXPECT_EQ(places.afterStart, 149);
}

// One route per event of a control; the table is what both windows run.
TEST(Interaction, TheEventTableNamesEachHandlerOnce) {
    std::vector<std::string> routes;
    for (const EventRoute& route : eventRoutes()) {
        routes.push_back(std::string(route.control) + " " +
                         std::to_string(static_cast<int>(route.event)) + " " +
                         std::string(route.handler) + (route.byCode ? "" : " user"));
    }
    // Click 0, Changed 1, TypedAway 2, RowChosen 3.
    EXPECT_EQ(routes, (std::vector<std::string>{
                          "Combo1 1 Combo1_Click",
                          "Command1 0 Command1_Click",
                          "ListView1 3 ListView1_ItemClick",
                          "Command2 0 Command2_Click",
                          "Label2 0 Label2_Click",
                          "Combo2 1 Combo2_Changed user",
                          "Combo2 2 Combo2_Changed user",
                          "Command3 0 Command3_Click",
                          "Command4 0 Command4_Click",
                          "Command5 0 Command5_Click",
                          "Check1[0] 1 Check1_Click(0)",
                          "Check1[1] 1 Check1_Click(1)",
                          "TabStrip1 0 TabStrip1_Click",
                          "Combo3 1 Combo3_Click",
                          "Check2 1 Check2_Click",
                          "Check7 1 Check7_Click",
                          "Combo5 1 Combo5_Click",
                      }));
}

// What the device list's events choose: each real move of the highlight
// once, a click on the highlighted row again, the empty part nothing.
TEST(Interaction, TheDeviceListChoosesOncePerRealChange) {
    DeviceListChoice list;
    // Keys: Down, Down, End on 12 rows, then Home; a move to the same row
    // (Up on the first) is none.
    EXPECT_EQ(list.highlightMoved(-1, 0), 1);
    EXPECT_EQ(list.highlightMoved(0, 1), 2);
    EXPECT_EQ(list.highlightMoved(1, 11), 12);
    EXPECT_EQ(list.highlightMoved(11, 0), 1);
    EXPECT_EQ(list.highlightMoved(0, 0), 0);
    // A click on another row: the press moves the highlight (chosen then),
    // the click itself chooses nothing more.
    list.pressed(0);
    EXPECT_EQ(list.highlightMoved(0, 2), 3);
    EXPECT_EQ(list.clicked(2), 0);
    // A click on the highlighted row chooses it again.
    list.pressed(2);
    EXPECT_EQ(list.clicked(2), 3);
    // A click on the empty part removes the highlight and chooses nothing.
    list.pressed(2);
    EXPECT_EQ(list.highlightMoved(2, -1), 0);
    EXPECT_EQ(list.clicked(-1), 0);
    // A key move after a click, then a click on that row: chosen again.
    EXPECT_EQ(list.highlightMoved(-1, 4), 5);
    list.pressed(4);
    EXPECT_EQ(list.clicked(4), 5);
    // Combo2's choice: its row, or none past the list's end.
    EXPECT_EQ(deviceRowForChoice(2, 12), 2);
    EXPECT_EQ(deviceRowForChoice(12, 12), -1);
    EXPECT_EQ(deviceRowForChoice(-1, 12), -1);
}

TEST(Interaction, TheTabOrderReadsTheWindow) {
    const std::vector<std::string_view> order(tabOrder().begin(), tabOrder().end());
    EXPECT_EQ(order, (std::vector<std::string_view>{
                         "Combo1",    "Command1", "Command2", "ListView1", "Combo2",    "Text1",
                         "Check1[0]", "MBox1[0]", "MBox1[1]", "MBox1[2]",  "Check1[1]", "Combo3",
                         "Check2",    "Text2[0]", "MBox1[3]", "Text2[1]",  "Check3",    "Command3",
                         "Command4",  "Command5", "Text5[0]", "Text5[1]",  "Text5[2]",  "Text5[3]",
                         "Text3",     "Text4",    "Check4",   "Combo4",    "Text2[2]",  "Check8",
                         "Combo6",    "Check7",   "Text2[3]", "Combo5",    "MBox1[4]",  "Text2[5]",
                         "Text2[4]",  "Check6",   "Text7",    "Text6",     "Check5"}));
    // Every control a user edits or presses is in it once; no label, frame
    // or the tab strip is.
    for (const ControlDesign& control : form1Design()) {
        const bool stop =
            control.type == ControlKind::TextBox || control.type == ControlKind::AddressBox ||
            control.type == ControlKind::CheckBox || control.type == ControlKind::List ||
            control.type == ControlKind::ColourButton || control.type == ControlKind::ReportList;
        EXPECT_EQ(std::count(order.begin(), order.end(), control.name), stop ? 1 : 0)
            << control.name;
    }
}

// 7560 twips: the short window's client area; 11550: the tall one's.
TEST(Interaction, OnlyWhatTheClientAreaShowsTakesTheFocus) {
    const struct {
        const char* name;
        bool inShort;
        bool inTall;
    } cases[] = {
        {"Combo1", true, true},    {"Check3", true, true},    {"Command5", true, true},
        {"Text1", true, true},     {"Text5[0]", false, true}, {"Text5[3]", false, true},
        {"Text3", false, true},    {"Check5", false, true},   {"Label7", false, true},
        {"MBox1[4]", false, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(insideClient(*findControl(c.name), 7560), c.inShort) << c.name;
        EXPECT_EQ(insideClient(*findControl(c.name), 11550), c.inTall) << c.name;
    }
    // A frame's child lies where its frame puts it: Check3 in Frame2
    // (4380, 4020) at (1890, 2700).
    EXPECT_EQ(clientTwips(*findControl("Check3")), (Twips{6270, 6720, 1395, 315}));

    const auto inShort = [](std::string_view name) {
        return insideClient(*findControl(name), 7560);
    };
    EXPECT_EQ(nextTabStop("Check3", false, inShort), "Command3");
    EXPECT_EQ(nextTabStop("Command5", false, inShort), "Combo1"); // wraps
    EXPECT_EQ(nextTabStop("Combo1", true, inShort), "Command5");
    EXPECT_EQ(nextTabStop("Combo2", false, inShort), "Text1");
    EXPECT_EQ(nextTabStop("", false, inShort), "Combo1");
    EXPECT_EQ(nextTabStop("Check3", false, [](std::string_view) { return false; }), "");
}

TEST(Interaction, AfterAMessageTheFocusGoesBackOrToTheRefusedField) {
    const auto all = [](std::string_view) { return true; };
    const auto none = [](std::string_view) { return false; };
    EXPECT_EQ(focusAfterMessage("Command4", "", all), "Command4");
    EXPECT_EQ(focusAfterMessage("Command4", "Text1", all), "Text1");
    EXPECT_EQ(focusAfterMessage("Command4", "Text5[0]", none), "Command4");
    EXPECT_EQ(refusedControl(refuseBytes(Refusal::TooLong, "设备名", 21)), "Text1");
    EXPECT_EQ(refusedControl(messageError("请先选择设备！")), "");
    EXPECT_EQ(refusedControl(refuse(Refusal::NotANumber, "无此字段")), "");
}

TEST(Interaction, APasteIsAnAddressDigitsOrNothing) {
    const struct {
        std::u16string_view pasted;
        AddressPaste kind;
    } cases[] = {
        {u"1.2.3.4", AddressPaste::Address},
        {u"192.168.001.254", AddressPaste::Address},
        {u"\t10.0.0.1\r\n", AddressPaste::Address},
        {u"999.999.999.999", AddressPaste::Address}, // refused later by the write, as typed
        {u"1234", AddressPaste::Digits},
        {u"0", AddressPaste::Digits},
        {u"1.2.3", AddressPaste::Refused},
        {u"1.2.3.4.", AddressPaste::Refused},
        {u".1.2.3", AddressPaste::Refused},
        {u"1.2.3.4567", AddressPaste::Refused},
        {u"1.2.3.-4", AddressPaste::Refused},
        {u"abc", AddressPaste::Refused},
        {u"", AddressPaste::Refused},
        {u"  ", AddressPaste::Refused},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(addressPasteKind(c.pasted), c.kind)
            << std::string(c.pasted.begin(), c.pasted.end());
    }
}

} // namespace
