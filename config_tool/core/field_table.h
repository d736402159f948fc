// One table of every field the tool interprets in the 286-byte block: its
// name for people (the name used on the command line and in configuration
// files), the record it lives in, where it lies, its coding, the window
// control that shows it, how the window's read treats that control and the
// caption that names it in messages.
//
// Both users walk this one table:
//   - the window (config_form.h): a read shows every field in its control
//     (showControl), a write encodes every control into its field
//     (storeControl), in the table's order;
//   - programs working with named values (quillon-cli, configuration files,
//     batch plans): showField() and storeField(), with the window's codings
//     (field_coding.h), the same refusals, named with the same captions.
// A new field takes a row here and more besides (its offset in
// quillon/block_layout.h, the window's control, the tests that list the
// fields): the one recipe is "Adding a field" in config_tool/core/README.md.
//
// Values as text (each coding's storeText and showText)
// -----------------------------------------------------
//   text fields      the text (UTF-8); an empty text clears the field
//   IPv4 fields      "192.168.1.5" (the window's zero-padded form is accepted)
//   flags            "off", "on", "grayed" (bytes 0, 1, 2)
//   serialNegotiation, closeOnCableLoss
//                    "off", "on" (stored with the window's coding: 0/1, 2/1)
//   networkMode      "tcp-server", "tcp-client", "udp-server", "udp-client"
//                    (the list texts and the index 0..3 are accepted too)
//   destIsDomain     "ip", "domain" (also "IP", "域名", 0, 1)
//   numbers          decimal
// Check-box words also accept 0/1/2, true/false, yes/no.
//
// A stored value that has no such text (a flag byte above 2, a mode above 3,
// a name that is not clean text of the code page, ...) is shown with
// `readable` false; storeFieldBytes() puts bytes back unchanged.
#pragma once

#include "ansi_text.h"
#include "field_codec.h"
#include "field_coding.h"
#include "module_config.h"
#include "result.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quillon {

enum class FieldRecord { Basic, Port1, Port2 };

// What the window's read does with a field's control.
enum class FieldRead {
    Fill,        // sets it
    FillIfShown, // sets it only while it is shown: port 2's two destination
                 // boxes share one spot, and the read fills only the one that
                 // the kind it has just chosen shows; the other keeps its text
    Never,       // leaves it: the serial boxes hold what the user wants both
                 // ports to use, and a read never fills them
};

struct FieldSpec {
    std::string_view name; // "deviceName", "port1.localPort"
    FieldRecord record;
    std::size_t offset;        // inside the record
    std::size_t width;         // bytes
    const FieldCoding* coding; // codings::kText, ... (field_coding.h)
    std::string_view control;  // the window's control, "Text2[0]"; empty when none
    std::string_view caption;  // "设备名", "端口1 本地端口"
    FieldRead read = FieldRead::Fill;
    // The window's name for a box that both ports share ("波特率"): its
    // refusals name the box, not one port's field. Empty: `caption`.
    std::string_view boxCaption = {};
    // After the read sets the control, the control's panel rule runs once
    // more, so that the controls it shows, hides or enables follow the read
    // value even when the control already held it.
    bool reapplyRule = false;

    // Where the field starts in the 286-byte block.
    std::size_t blockOffset() const;
    // The caption that the window's refusals name the field by.
    std::string_view formCaption() const { return boxCaption.empty() ? caption : boxCaption; }
};

// Every interpreted field: the basic record, then port 1, then port 2, each
// in the window's write order.
std::span<const FieldSpec> fieldTable();

// The field of that name, or nullptr.
const FieldSpec* findField(std::string_view name);

// The field's bytes inside a block.
std::span<const std::uint8_t> fieldBytes(const FieldSpec& field, const ModuleConfig& block);
std::span<std::uint8_t> fieldBytes(const FieldSpec& field, ModuleConfig& block);

struct FieldShown {
    std::string text;     // the readable value (see above)
    bool readable = true; // false: `text` does not give the stored bytes back
    bool operator==(const FieldShown&) const = default;
};

// Bytes -> readable value. `readable` is true only when storing `text` over
// the same block gives exactly the stored bytes back.
FieldShown showField(const FieldSpec& field, const ModuleConfig& block, const AnsiCodec& codec);

// Readable value -> bytes, with the window's coding of the field; on a
// refusal the block is unchanged and the Error names the field's caption.
Status storeField(const FieldSpec& field, std::string_view text, ModuleConfig& block,
                  const AnsiCodec& codec);

// Puts `bytes` (exactly the field's width) into the field, uninterpreted.
Status storeFieldBytes(const FieldSpec& field, std::span<const std::uint8_t> bytes,
                       ModuleConfig& block);

// --- The window's controls ---

// Bytes -> what the field's control shows after a read.
ControlValue showControl(const FieldSpec& field, const ModuleConfig& block, const AnsiCodec& codec);

// What the control holds -> the field's bytes, with the coding of the
// control's kind; a refusal leaves the block unchanged and names the field's
// formCaption(). An empty text box keeps its field; an address box without a
// digit is refused while shown and keeps its field while hidden.
Status storeControl(const FieldSpec& field, const ControlValue& value, ModuleConfig& block,
                    const AnsiCodec& codec);

} // namespace quillon
