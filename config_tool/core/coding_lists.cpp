// The codings shown in lists: the network mode and the destination kind.
#include "coding_parts.h"

#include <string>

namespace quillon {

// Turns a one-byte setting into a list selection or a word, and turns either back into the byte.
// Each coding table at the end bundles the functions for one setting. The window route and the
// named-value route both reduce their input to a list index and share one range check, whose
// result goes to putInteger with the output field. A mode byte beyond the list shows as index -1
// and is marked unshowable; storing -1 over it returns the same byte, so an untouched selection
// survives a write.
ListShown showNetworkMode(std::uint8_t byte) {
    if (byte < kNetworkModeCount) {
        return ListShown{byte, false};
    }
    return ListShown{-1, true};
}

Result<std::uint8_t> storeNetworkMode(int index, std::uint8_t current, std::string_view field) {
    if (index >= 0 && index < kNetworkModeCount) {
        return static_cast<std::uint8_t>(index);
    }
    if (index == -1 && current >= kNetworkModeCount) {
        return current;
    }
    return refuse(Refusal::NothingChosen, field);
}

int showDestIsDomain(std::uint8_t byte) {
    // A stored 7 shows as item 0, and storing that item writes 0.
    return byte == 1 ? 1 : 0;
}

Result<std::uint8_t> storeDestIsDomain(int index, std::string_view field) {
    if (index == 0 || index == 1) {
        return static_cast<std::uint8_t>(index);
    }
    return refuse(Refusal::NothingChosen, field);
}

} // namespace quillon

namespace quillon::codings {

namespace {

using coding_parts::putInteger;

// The index travels in the member that the store functions read back as value.state.
ControlValue showListIndex(int index, bool unshowable = false) {
    return {{}, index, false, unshowable};
}

// --- networkMode: the list index is the byte; a byte above 3 shows no entry
// and goes back unchanged (field_codec.h). Named values are the mode names,
// the window's list items (any case, blanks around them ignored) or the
// index.

ControlValue showModeList(std::span<const std::uint8_t> bytes, const AnsiCodec&) {
    const ListShown mode = showNetworkMode(bytes[0]);
    return showListIndex(mode.index, mode.unshowable);
}

Status storeModeList(const ControlValue& value, std::span<std::uint8_t> out,
                     std::string_view caption, const AnsiCodec&) {
    // out[0] must still hold the field's present byte on entry, since it decides whether -1 is
    // accepted.
    return putInteger(storeNetworkMode(value.state, out[0], caption), out);
}

std::string modeText(std::span<const std::uint8_t> bytes, const AnsiCodec&) {
    const ListShown shown = showNetworkMode(bytes[0]);
    // The sign test comes first because -1 cast to size_t would index far outside the table.
    return shown.index < 0 ? std::string()
                           : std::string(kNetworkModeNames[static_cast<std::size_t>(shown.index)]);
}

bool modeHasText(std::span<const std::uint8_t> bytes) {
    return !showNetworkMode(bytes[0]).unshowable;
}

int modeIndex(std::string_view text) {
    const std::string word = lowerWord(trimmedWord(text));
    for (int i = 0; i < kNetworkModeCount; ++i) {
        const auto at = static_cast<std::size_t>(i);
        // The table name is compared as it stands, while the list item is trimmed and lowered like
        // the input. " 2 " matches index 2, but "02" does not.
        if (word == kNetworkModeNames[at] ||
            word == lowerWord(trimmedWord(kNetworkModeItems[at])) || word == std::to_string(i)) {
            return i;
        }
    }
    // Returning -1 instead would make an unknown word pass as "keep the byte" whenever the field
    // holds an unshowable mode.
    return kNetworkModeCount; // beyond the list: the coding refuses it
}

Status storeNamedMode(std::string_view text, std::span<std::uint8_t> out, std::string_view caption,
                      const AnsiCodec&) {
    return putInteger(storeNetworkMode(modeIndex(text), out[0], caption), out);
}

// --- destIsDomain: item 1 ("域名") iff the byte is 1, else item 0 ("IP");
// named values "ip", "domain" (also "IP", "域名", 0, 1).

ControlValue showKindList(std::span<const std::uint8_t> bytes, const AnsiCodec&) {
    return showListIndex(showDestIsDomain(bytes[0]));
}

Status storeKindList(const ControlValue& value, std::span<std::uint8_t> out,
                     std::string_view caption, const AnsiCodec&) {
    return putInteger(storeDestIsDomain(value.state, caption), out);
}

std::string kindText(std::span<const std::uint8_t> bytes, const AnsiCodec&) {
    return showDestIsDomain(bytes[0]) == 1 ? "domain" : "ip";
}

int kindIndex(std::string_view text) {
    const std::string word = lowerWord(trimmedWord(text));
    if (word == "ip" || word == "0") {
        return 0;
    }
    if (word == "domain" || word == "域名" || word == "1") {
        return 1;
    }
    // Here -1 can mean an unknown word, as storeDestIsDomain rejects it whatever the field holds.
    return -1;
}

Status storeNamedKind(std::string_view text, std::span<std::uint8_t> out, std::string_view caption,
                      const AnsiCodec&) {
    return putInteger(storeDestIsDomain(kindIndex(text), caption), out);
}

} // namespace

constinit const FieldCoding kNetworkMode{ControlKind::List,
                                         showModeList,
                                         storeModeList,
                                         modeText,
                                         modeHasText,
                                         storeNamedMode,
                                         false,
                                         false,
                                         "tcp-server, tcp-client, udp-server, udp-client"};

// The slot that holds modeHasText above is null here, since kindText has a word for every byte.
constinit const FieldCoding kDestIsDomain{
    ControlKind::List, showKindList, storeKindList, kindText,    nullptr,
    storeNamedKind,    false,        false,         "ip, domain"};

} // namespace quillon::codings
