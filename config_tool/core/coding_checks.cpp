// The codings shown in check boxes: the flags whose box state is the byte,
// serialNegotiation and closeOnCableLoss. As named values they read "off",
// "on" and (flags only) "grayed"; 0/1/2, true/false and yes/no are taken too.
#include "coding_parts.h"

#include <string>

namespace quillon {

FlagShown showFlag(std::uint8_t byte) {
    if (byte <= kGrayed) {
        return FlagShown{byte, false};
    }
    return FlagShown{kGrayed, true};
}

Result<std::uint8_t> storeFlag(int state, std::uint8_t current, std::string_view field) {
    if (state < kUnchecked || state > kGrayed) {
        return refuse(Refusal::BadCheckState, field);
    }
    // Grayed is only ever set by a read; over a byte above 2 it stands for
    // that byte, which the user has not touched.
    if (state == kGrayed && current > kGrayed) {
        return current;
    }
    return static_cast<std::uint8_t>(state);
}

int showSerialNegotiation(std::uint8_t byte) {
    return byte == 1 ? kChecked : kUnchecked;
}
std::uint8_t storeSerialNegotiation(int state) {
    return state == kChecked ? 1 : 0;
}

int showCloseOnCableLoss(std::uint8_t byte) {
    return byte == 1 ? kChecked : kUnchecked;
}
std::uint8_t storeCloseOnCableLoss(int state) {
    return state == kChecked ? 1 : 2;
}

} // namespace quillon

namespace quillon::codings {

namespace {

using coding_parts::putInteger;

// A check-box word as a box state, or -1.
int boxState(std::string_view text) {
    const std::string word = lowerWord(trimmedWord(text));
    if (word == "off" || word == "0" || word == "false" || word == "no") {
        return kUnchecked;
    }
    if (word == "on" || word == "1" || word == "true" || word == "yes") {
        return kChecked;
    }
    if (word == "grayed" || word == "2") {
        return kGrayed;
    }
    return -1;
}

std::string stateWord(int state) {
    switch (state) {
    case kChecked:
        return "on";
    case kGrayed:
        return "grayed";
    default:
        return "off";
    }
}

// --- Flag: the box state equals the byte; a byte above 2 shows grayed and
// goes back unchanged (field_codec.h).

ControlValue showFlagBox(std::span<const std::uint8_t> bytes, const AnsiCodec&) {
    const FlagShown flag = showFlag(bytes[0]);
    return {{}, flag.state, false, flag.unshowable};
}

Status storeFlagBox(const ControlValue& value, std::span<std::uint8_t> out,
                    std::string_view caption, const AnsiCodec&) {
    return putInteger(storeFlag(value.state, out[0], caption), out);
}

std::string flagText(std::span<const std::uint8_t> bytes, const AnsiCodec&) {
    return stateWord(showFlag(bytes[0]).state);
}

bool flagHasText(std::span<const std::uint8_t> bytes) {
    return !showFlag(bytes[0]).unshowable;
}

Status storeNamedFlag(std::string_view text, std::span<std::uint8_t> out, std::string_view caption,
                      const AnsiCodec&) {
    return putInteger(storeFlag(boxState(text), out[0], caption), out);
}

// --- serialNegotiation and closeOnCableLoss: checked iff the byte is 1;
// what an unchecked box stores is the coding's own (0, 2).

template <int (*show)(std::uint8_t)>
ControlValue showTwoStateBox(std::span<const std::uint8_t> bytes, const AnsiCodec&) {
    return {{}, show(bytes[0])};
}

template <std::uint8_t (*store)(int)>
Status storeTwoStateBox(const ControlValue& value, std::span<std::uint8_t> out, std::string_view,
                        const AnsiCodec&) {
    out[0] = store(value.state);
    return {};
}

template <int (*show)(std::uint8_t)>
std::string twoStateText(std::span<const std::uint8_t> bytes, const AnsiCodec&) {
    return show(bytes[0]) == kChecked ? "on" : "off";
}

template <std::uint8_t (*store)(int)>
Status storeNamedTwoState(std::string_view text, std::span<std::uint8_t> out,
                          std::string_view caption, const AnsiCodec&) {
    const int state = boxState(text);
    if (state < 0) {
        return refuse(Refusal::BadCheckState, caption);
    }
    out[0] = store(state);
    return {};
}

template <int (*show)(std::uint8_t), std::uint8_t (*store)(int)>
constexpr FieldCoding twoStateCoding() {
    return FieldCoding{ControlKind::CheckBox,
                       showTwoStateBox<show>,
                       storeTwoStateBox<store>,
                       twoStateText<show>,
                       nullptr,
                       storeNamedTwoState<store>,
                       false,
                       false,
                       "off, on (or 0, 1, true, false, yes, no)"};
}

} // namespace

constinit const FieldCoding kFlag{ControlKind::CheckBox,
                                  showFlagBox,
                                  storeFlagBox,
                                  flagText,
                                  flagHasText,
                                  storeNamedFlag,
                                  false,
                                  false,
                                  "off, on, grayed (or 0, 1, 2, true, false, yes, no)"};

constinit const FieldCoding kSerialNegotiation =
    twoStateCoding<showSerialNegotiation, storeSerialNegotiation>();
constinit const FieldCoding kCloseOnCableLoss =
    twoStateCoding<showCloseOnCableLoss, storeCloseOnCableLoss>();

} // namespace quillon::codings
