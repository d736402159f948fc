// One table of every field the tool interprets in the 286-byte block: its
// name for people (the name used on the command line and in configuration
// files), the record it lives in, where it lies, its coding, the window
// control that shows it and the caption that names it in messages.
//
// showField() and storeField() walk the table, so that a program working with
// named values (quillon-cli, configuration files, batch plans) reads and
// writes the block with the window's codings (field_codec.h): the same
// refusals, named with the same Chinese captions.
//
// Values as text
// --------------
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

enum class FieldCoding {
    Text,              // ANSI text in a fixed-width field
    Address,           // IPv4, 4 bytes, first octet first
    Flag,              // box state 0/1/2 equals the byte
    SerialNegotiation, // on iff 1; stores 0/1
    CloseOnCableLoss,  // on iff 1; stores 1/2
    NetworkMode,       // list index 0..3
    DestIsDomain,      // list index 0..1
    Port,              // unsigned 16-bit
    PackValue,         // signed 32-bit
    BaudRate,          // signed 32-bit, leading number of the text
    SerialByte,        // unsigned 8-bit, leading number of the text
};

struct FieldSpec {
    std::string_view name;    // "deviceName", "port1.localPort"
    FieldRecord record;
    std::size_t offset;       // inside the record
    std::size_t width;        // bytes
    FieldCoding coding;
    std::string_view control; // the window's control, "Text2[0]"; empty when none
    std::string_view caption; // "设备名", "端口1 本地端口"

    // Where the field starts in the 286-byte block.
    std::size_t blockOffset() const;
};

// Every interpreted field: the basic record, then port 1, then port 2, each
// in the window's write order.
std::span<const FieldSpec> fieldTable();

// The field of that name, or nullptr.
const FieldSpec* findField(std::string_view name);

// The field's bytes inside a block.
std::span<const std::uint8_t> fieldBytes(const FieldSpec& field, const ModuleConfig& block);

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

// The words people type for values and names: blanks, tabs and a carriage
// return (a CSV line from Windows) around them do not count, nor case.
std::string_view trimmedWord(std::string_view text);
std::string lowerWord(std::string_view text);

} // namespace quillon
