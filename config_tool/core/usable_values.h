// Values no module can use, though the window's codings store them: a baud
// rate of 0, nine data bits, a mask with a hole, a DNS name with a blank, a
// server on port 0, a device address that no host can have. The window keeps
// its own rules (its panels and captions guide the user); a tool that writes
// named values without the panels (quillon-cli) checks these as well, so
// that a typo cannot silence a module. Each refusal carries a code
// (refusal.h) whose texts say what is accepted.
//
// Only what changes is judged: a module's own odd values (a backup of a
// module that holds baud rate 0) travel back untouched.
#pragma once

#include "field_table.h"
#include "module_config.h"
#include "result.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace quillon {

// One field's value as the user typed it (`text`) and as the window's coding
// stored it (`stored`, the field's bytes): a number that is not a whole
// decimal number, a serial value out of its range (baud rate 1..4000000,
// data bits 5..8, stop bits 1..2, parity 0..4), "grayed" for a box that
// has two states, a mask that is not contiguous, a DNS name that is not a
// host name, a device address no host can have (0.0.0.0, 255.255.255.255,
// 127.0.0.0/8, 224.0.0.0 and above). The Error names the field's caption.
Status checkUsableValue(const FieldSpec& field, std::string_view text,
                        std::span<const std::uint8_t> stored);

struct UnusableValue {
    const FieldSpec* field = nullptr; // the field the refusal is about
    Error error;
};

// The rules across fields of one block, each judged only when a field it
// involves differs between `before` (the module's block) and `after` (what
// would be written): a server (TCP or UDP) on local port 0 without the
// random local port; a device address that is the network or broadcast
// address of the block's own mask (masks of /31 and /32 have none); a
// device address equal to `adapterIp`, the address of this computer's
// adapter that talks to the module. The rules of one value are not judged
// here: a file's block (another module's, taken over) goes back as it is,
// and the values a user changes in it are judged as typed.
std::vector<UnusableValue> unusableValues(const ModuleConfig& before, const ModuleConfig& after,
                                          const std::optional<Ipv4>& adapterIp);

} // namespace quillon
