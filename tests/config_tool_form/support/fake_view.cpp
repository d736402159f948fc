// The fake view's controls as plain values, built from the form's
// description, each setter logged so that a test sees which rules ran.
#include "fake_view.h"

#include <stdexcept>
#include <utility>

namespace quillon::test {

using form::ControlType;

FakeView::FakeView() {
    for (const form::ControlDesign& design : form::form1Design()) {
        FakeControl control{
            design.type,   std::string(design.text), {}, -1, form::kCheckUnchecked, true,
            design.enabled};
        for (const std::string_view item : design.items) {
            control.items.emplace_back(item);
        }
        // The blank mask replaces the design's text, so an untouched address box reads as four
        // empty groups and not as an empty string.
        if (design.type == ControlType::AddressBox) {
            control.text = "___.___.___.___";
        }
        controls.emplace(design.name, std::move(control));
    }
}

const FakeControl& FakeView::at(std::string_view name) const {
    const auto found = controls.find(name);
    if (found == controls.end()) {
        throw std::logic_error("no control " + std::string(name));
    }
    return found->second;
}

FakeControl& FakeView::at(std::string_view name) {
    // as_const picks the const overload; without it the call would resolve to this function again
    // and recurse without end. Casting const away is sound because this view is itself not const.
    return const_cast<FakeControl&>(std::as_const(*this).at(name));
}

// An unknown name already throws inside at(), so the message about the type only appears for a
// control that exists.
const FakeControl& FakeView::constAt(std::string_view name, ControlType type) const {
    const FakeControl& control = at(name);
    if (control.type != type) {
        throw std::logic_error("the control " + std::string(name) + " is of another type");
    }
    return control;
}

FakeControl& FakeView::at(std::string_view name, ControlType type) {
    return const_cast<FakeControl&>(constAt(name, type));
}

// Compares plain text, not whole words: the prefix "index Combo1" also counts "index Combo10 0",
// so end it with a space to count one control.
std::size_t FakeView::count(std::string_view prefix) const {
    std::size_t n = 0;
    for (const std::string& entry : log) {
        n += entry.starts_with(prefix) ? 1 : 0;
    }
    return n;
}

std::string FakeView::controlText(std::string_view control) const {
    return at(control).text;
}

void FakeView::setControlText(std::string_view control, std::string_view text) {
    at(control).text = text;
    log.push_back("text " + std::string(control) + " " + std::string(text));
}

int FakeView::listIndex(std::string_view list) const {
    return constAt(list, ControlType::List).index;
}

void FakeView::setListIndex(std::string_view list, int index) {
    FakeControl& control = at(list, ControlType::List);
    // -1 stands for no selection; with three items, -1 to 2 pass and 3 throws.
    if (index < -1 || index >= static_cast<int>(control.items.size())) {
        throw std::logic_error("no entry " + std::to_string(index) + " in " + std::string(list));
    }
    control.index = index;
    // The text follows the selection, so index -1 also empties it.
    control.text = index < 0 ? std::string() : control.items[static_cast<std::size_t>(index)];
    log.push_back("index " + std::string(list) + " " + std::to_string(index));
}

int FakeView::listCount(std::string_view list) const {
    return static_cast<int>(constAt(list, ControlType::List).items.size());
}

void FakeView::setListItems(std::string_view list, const std::vector<std::string>& items) {
    FakeControl& control = at(list, ControlType::List);
    control.items = items;
    // The old index could lie past the end of the new items, so selection and text go with them.
    // This adds no "index" line to the log.
    control.index = -1;
    control.text.clear();
    log.push_back("items " + std::string(list) + " " + std::to_string(items.size()));
}

int FakeView::checkState(std::string_view box) const {
    return constAt(box, ControlType::CheckBox).check;
}

void FakeView::setCheckState(std::string_view box, int state) {
    if (state < form::kCheckUnchecked || state > form::kCheckGrayed) {
        throw std::logic_error("no check state " + std::to_string(state));
    }
    at(box, ControlType::CheckBox).check = state;
    log.push_back("check " + std::string(box) + " " + std::to_string(state));
}

void FakeView::setReportColumns(std::string_view list,
                                const std::vector<form::ReportColumn>& newColumns) {
    // Called only for its check of name and type; the columns are stored once, whichever report
    // list is named.
    at(list, ControlType::ReportList);
    columns = newColumns;
    log.push_back("columns " + std::string(list) + " " + std::to_string(newColumns.size()));
}

void FakeView::setReportRows(std::string_view list, const std::vector<form::ReportRow>& newRows) {
    at(list, ControlType::ReportList);
    rows = newRows;
    log.push_back("rows " + std::string(list) + " " + std::to_string(newRows.size()));
}

int FakeView::reportRowCount(std::string_view list) const {
    constAt(list, ControlType::ReportList);
    return static_cast<int>(rows.size());
}

std::string FakeView::reportText(std::string_view list, int row, int column) const {
    constAt(list, ControlType::ReportList);
    // Positions outside the table give an empty text instead of an exception: with two rows, row 2
    // or column 4 reads as "".
    if (row < 0 || row >= static_cast<int>(rows.size()) || column < 0 || column > 3) {
        return {};
    }
    return rows[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
}

bool FakeView::controlShown(std::string_view control) const {
    return at(control).shown;
}

void FakeView::setControlShown(std::string_view control, bool shown) {
    at(control).shown = shown;
    log.push_back("shown " + std::string(control) + " " + (shown ? "1" : "0"));
}

bool FakeView::controlEnabled(std::string_view control) const {
    return at(control).enabled;
}

void FakeView::setControlEnabled(std::string_view control, bool enabled) {
    at(control).enabled = enabled;
    log.push_back("enabled " + std::string(control) + " " + (enabled ? "1" : "0"));
}

void FakeView::beginWait() {
    // Waits must not nest, so the depth moves between 0 and 1. The counter beside it is not
    // lowered by endWait(), which lets a test see a wait that is already over.
    if (waitDepth != 0) {
        throw std::logic_error("nested wait cursor");
    }
    ++waitDepth;
    ++waits;
}

void FakeView::endWait() {
    if (waitDepth != 1) {
        throw std::logic_error("wait cursor ended without a start");
    }
    --waitDepth;
}

void FakeView::processPendingEvents() {
    ++pendingEventRuns;
}

void FakeView::setOuterHeightTwips(int twips) {
    outerHeight = twips;
    log.push_back("height " + std::to_string(twips));
}

} // namespace quillon::test
