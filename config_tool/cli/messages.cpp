/*
 * Builds the English sentences for refused values and for a library that could not be bound.
 * refusalText() wraps the sentence from reasonText() with the field's name and caption.
 * reasonText() recognises the kind of refusal by the Chinese words the reason starts with, and
 * takes limits and group numbers out of its full-width brackets. The wording of those reasons is
 * thus an input here: a reason that matches no known start is passed on untranslated.
 */
#include "messages.h"

#include "ansi_text.h"
#include "decimal.h"
#include "field_codec.h"

#include <cctype>

namespace quillon::cli {

namespace {

bool startsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

// The first run of digits (with an optional minus) in the core's detail,
// e.g. the limit of "超出长度（最多21字节）" or the group of "第2段为空".
std::string firstNumber(std::string_view text) {
    // A minus counts only directly before a digit and only at the start of the number: "-5" is
    // kept whole, while "1-5" gives "1". Text without digits gives an empty string, which callers
    // have to expect.
    std::string number;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool digit = std::isdigit(static_cast<unsigned char>(text[i])) != 0;
        if (digit || (number.empty() && text[i] == '-' && i + 1 < text.size() &&
                      std::isdigit(static_cast<unsigned char>(text[i + 1])) != 0)) {
            number += text[i];
        } else if (!number.empty()) {
            break;
        }
    }
    return number;
}

// The text in the core's full-width brackets: "（0..65535）" -> "0..65535".
std::string_view bracketed(std::string_view text) {
    // Each bracket is one character but several bytes in UTF-8, so the text is cut by the size of
    // kOpen and not by 1.
    constexpr std::string_view kOpen = "（", kClose = "）";
    // The first opening and the last closing bracket are taken, so that brackets nested inside
    // stay part of the detail. Without a proper pair the result is empty.
    const auto open = text.find(kOpen);
    const auto close = text.rfind(kClose);
    if (open == std::string_view::npos || close == std::string_view::npos || close < open) {
        return {};
    }
    return text.substr(open + kOpen.size(), close - open - kOpen.size());
}

std::string quoted(std::string_view value) {
    return "\"" + std::string(value) + "\"";
}

// What a field of this coding takes, for "... is not one of ..." messages.
std::string accepted(const FieldSpec& field) {
    return std::string(field.coding->accepted);
}

std::string reasonText(const FieldSpec& field, std::string_view value, const Error& error) {
    const std::string_view reason = error.reason;
    const std::string_view detail = bracketed(reason);
    // For the reason's kind followed by "（0..65535）" and the value " 70000 ", this gives "70000 is
    // out of range 0..65535". A reason without bounds still makes a whole sentence.
    if (startsWith(reason, kReasonOutOfRange)) {
        return std::string(trimmedWord(value)) + " is out of range " +
               (detail.empty() ? std::string("for this field") : std::string(detail));
    }
    if (startsWith(reason, kReasonNotANumber)) {
        return quoted(value) + " is not a number; " + accepted(field) + " is accepted";
    }
    if (startsWith(reason, kReasonTooLong)) {
        return quoted(value) + " is longer than " + firstNumber(detail) + " bytes in the code page";
    }
    if (startsWith(reason, kReasonHasNul)) {
        return "the text holds a NUL character";
    }
    if (startsWith(reason, kReasonNotRepresentable)) {
        return quoted(value) + " has characters that the code page cannot hold";
    }
    if (startsWith(reason, kReasonInvalidUtf8)) {
        return "the value is not UTF-8 text";
    }
    if (startsWith(reason, kReasonIpv4Empty)) {
        return "an empty address is not accepted; " + accepted(field) + " is";
    }
    if (startsWith(reason, kReasonIpv4Malformed)) {
        std::string why;
        // This test comes before the search for a group number, because a wrong count of groups
        // concerns the whole address. Otherwise "第2段为空" gives "group 2 is empty", and a group with
        // neither known phrase is reported as above 255. If nothing is recognised, the brackets
        // are left out.
        if (detail.find("四段") != std::string_view::npos) {
            why = "four groups are needed";
        } else if (const std::string group = firstNumber(detail); !group.empty()) {
            why = "group " + group +
                  (detail.find("为空") != std::string_view::npos       ? " is empty"
                   : detail.find("不是数字") != std::string_view::npos ? " is not a number"
                                                                       : " is above 255");
        }
        return quoted(value) + " is not " + accepted(field) + (why.empty() ? "" : " (" + why + ")");
    }
    if (startsWith(reason, kReasonBadCheckState) || startsWith(reason, kReasonNothingChosen)) {
        return quoted(value) + " is not one of " + accepted(field);
    }
    if (startsWith(reason, "字节数应为")) {
        // The width is searched in the whole reason, not in detail, because here the number
        // follows the opening words directly.
        const std::string width = firstNumber(reason);
        return "{\"hex\": ...} needs " + width + (width == "1" ? " byte" : " bytes") +
               " for this field";
    }
    // A refusal this tool does not know yet: the core's own words.
    return std::string(reason);
}

} // namespace

std::string refusalText(const FieldSpec& field, std::string_view value, const Error& error) {
    return std::string(field.name) + ": " + reasonText(field, value, error) + " (" +
           std::string(field.caption) + ")";
}

std::string bindingText(const BindingError& error) {
    // Only this kind has a loader detail to add. The other one means that the library was loaded
    // but lacks a routine, so advice on where to put the file would mislead.
    if (error.missing() == BindingError::Missing::Library) {
        return "the library " + error.library() +
               " cannot be loaded; put it beside quillon-cli or where the system looks for "
               "libraries" +
               (error.detail().empty() ? "" : " (" + error.detail() + ")");
    }
    return "the library " + error.library() + " has no routine " + error.routine() +
           ", which quillon-cli needs";
}

} // namespace quillon::cli
