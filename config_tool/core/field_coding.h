// A field coding: everything the tool does with one kind of field, in one
// place. Each coding is one constant of FieldCoding, defined in a
// coding_*.cpp file beside the pure byte <-> value functions it is built on
// (field_codec.h); the field table (field_table.h) names a coding per row,
// and the window, quillon-cli's files and plans and its English messages
// only ask the coding. A value travels one way through a coding:
//   bytes -> showControl -> what the window's control shows after a read
//   what the control holds -> storeControl -> bytes (the window's write)
//   bytes -> showText -> the value as text (command line, files, plans)
//   text (the words listed in `accepted`) -> storeText -> bytes
//
// A new coding is one more constant, declared below and named in the rows of
// the fields that use it; what it must give is in "Adding a field",
// config_tool/core/README.md, the one recipe for a new field.
#pragma once

#include "ansi_text.h"
#include "result.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace quillon {

// Check-box states.
inline constexpr int kUnchecked = 0;
inline constexpr int kChecked = 1;
inline constexpr int kGrayed = 2;

// The kind of window control a coding is shown in.
enum class ControlKind {
    TextBox,    // the text as typed
    AddressBox, // a masked IPv4 box; whether it is hidden counts (storeControl)
    CheckBox,   // states 0/1/2
    List,       // an editable list; the chosen index, -1 for none
};

// What one control holds, in the window's own terms (field_codec.h).
struct ControlValue {
    std::string text;        // text and address boxes (UTF-8, as the box gives it)
    int state = kUnchecked;  // check boxes: 0/1/2; lists: the index, -1 for none
    bool hidden = false;     // the control is hidden (address boxes: storeControl)
    bool unshowable = false; // showControl only: the byte has no state or entry
    bool operator==(const ControlValue&) const = default;
};

struct FieldCoding {
    ControlKind control;
    // Bytes -> what the control shows after a read.
    ControlValue (*showControl)(std::span<const std::uint8_t> bytes, const AnsiCodec& codec);
    // What the control holds -> the bytes; a refusal leaves `out` unchanged
    // and names `caption`.
    Status (*storeControl)(const ControlValue& value, std::span<std::uint8_t> out,
                           std::string_view caption, const AnsiCodec& codec);
    // Bytes -> the value as text, and whether the bytes have such a text at
    // all (a flag byte above 2, a mode above 3 have none); null: always.
    std::string (*showText)(std::span<const std::uint8_t> bytes, const AnsiCodec& codec);
    bool (*hasText)(std::span<const std::uint8_t> bytes);
    // Text -> the bytes; `out` holds the field's current bytes, a refusal
    // leaves it unchanged and names `caption`.
    Status (*storeText)(std::string_view text, std::span<std::uint8_t> out,
                        std::string_view caption, const AnsiCodec& codec);
    // The text stands for the field's whole width (an empty text clears a
    // text field), so whether it is readable is judged over a cleared field.
    bool textFillsField = false;
    // Configuration files write the text as a JSON number.
    bool numberInFiles = false;
    // What storeText accepts, in English, for quillon-cli's refusals.
    std::string_view accepted = {};
};

namespace codings {
extern const FieldCoding kText;              // ANSI text in a fixed-width field
extern const FieldCoding kAddress;           // IPv4, 4 bytes, first octet first
extern const FieldCoding kFlag;              // box state 0/1/2 equals the byte
extern const FieldCoding kSerialNegotiation; // on iff 1; stores 0/1
extern const FieldCoding kCloseOnCableLoss;  // on iff 1; stores 1/2
extern const FieldCoding kNetworkMode;       // list index 0..3
extern const FieldCoding kDestIsDomain;      // list index 0..1
extern const FieldCoding kPort;              // unsigned 16-bit
extern const FieldCoding kPackValue;         // signed 32-bit
extern const FieldCoding kBaudRate;          // signed 32-bit, leading number of the text
extern const FieldCoding kSerialByte;        // unsigned 8-bit, leading number of the text
} // namespace codings

// The words people type for values and names: blanks, tabs and a carriage
// return (a CSV line from Windows) around them do not count, nor case.
std::string_view trimmedWord(std::string_view text);
std::string lowerWord(std::string_view text);

} // namespace quillon
