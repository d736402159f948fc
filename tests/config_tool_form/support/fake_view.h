// A Form1View over plain values, built from the form's description: what a
// front end would show, without drawing anything. Every setter is logged
// ("index Combo3 0", "enabled Check2 0"), so that a test sees which rules
// ran and how often. The user's actions (choosing, typing, clicking) are the
// fixture's: they change the values as a front end would and forward to the
// behaviour what a front end forwards.
#pragma once

#include "form1_design.h"
#include "form1_view.h"
#include "interaction.h"

#include <map>
#include <string>
#include <vector>

namespace quillon::test {

struct FakeControl {
    form::ControlKind type;
    std::string text;
    std::vector<std::string> items;
    int index = -1;
    int check = kUnchecked;
    bool shown = true;
    bool enabled = true;
};

class FakeView final : public form::Form1View {
  public:
    FakeView();

    std::map<std::string, FakeControl, std::less<>> controls;
    std::vector<form::ReportColumn> columns;
    std::vector<form::ReportRow> rows;
    std::vector<std::string> log;
    int outerHeight = 8010;                 // the client area at start and a frame around it
    static constexpr int kFrameTwips = 450; // title bar and borders
    int selectedRow = -1;                   // ListView1's highlight
    std::string focus;                      // the control with the keyboard focus
    int waitDepth = 0;
    int waits = 0;
    int pendingEventRuns = 0;

    // The control of that name; a name the form lacks, or a control of
    // another type than asked for, throws (a fault of the behaviour).
    FakeControl& at(std::string_view name, form::ControlKind type);
    FakeControl& at(std::string_view name);
    const FakeControl& at(std::string_view name) const;
    // How many logged setter calls start with `prefix`.
    std::size_t count(std::string_view prefix) const;

    std::string controlText(std::string_view control) const override;
    void setControlText(std::string_view control, std::string_view text) override;
    int listIndex(std::string_view list) const override;
    void setListIndex(std::string_view list, int index) override;
    int listCount(std::string_view list) const override;
    void setListItems(std::string_view list, const std::vector<std::string>& items) override;
    int checkState(std::string_view box) const override;
    void setCheckState(std::string_view box, int state) override;
    void setReportColumns(std::string_view list,
                          const std::vector<form::ReportColumn>& newColumns) override;
    void setReportRows(std::string_view list, const std::vector<form::ReportRow>& newRows) override;
    int reportRowCount(std::string_view list) const override;
    std::string reportText(std::string_view list, int row, int column) const override;
    bool controlShown(std::string_view control) const override;
    void setControlShown(std::string_view control, bool shown) override;
    bool controlEnabled(std::string_view control) const override;
    void setControlEnabled(std::string_view control, bool enabled) override;
    void beginWait() override;
    void endWait() override;
    void processPendingEvents() override;
    int outerHeightTwips() const override { return outerHeight; }
    void setOuterHeightTwips(int twips) override;
    int clientHeightTwips() const override { return outerHeight - kFrameTwips; }
    int reportSelection(std::string_view list) const override;
    void setReportSelection(std::string_view list, int row) override;
    std::string focusedControl() const override { return focus; }
    void setFocusedControl(std::string_view control) override;

  private:
    const FakeControl& constAt(std::string_view name, form::ControlKind type) const;
};

} // namespace quillon::test
