// The whole form in one step: the window's write encodes every control into
// the records, all or nothing.
//
// The window names its controls as the field table does ("Text2[0]") and
// walks that table itself: a read shows each field in its control
// (showControl, field_table.h) in the table's order; a write gathers what
// every control holds into FormValues and hands it to storeForm. The window
// never touches bytes of the block itself.
//
// Write: storeForm(...) encodes every control into copies of the records, in
//        the table's order (basic settings, port 1 with the serial boxes
//        last, port 2); only when every field encodes are the records
//        replaced and laid onto cfgOut. On error nothing changes and the
//        library must not be called; the Error names the first field that
//        failed. An address box without a digit is such an error unless the
//        box is hidden; an empty text keeps its field. A field without a
//        control (port 1's portEnabled) keeps its bytes; the serial boxes,
//        shared by both ports, go into both.
#pragma once

#include "ansi_text.h"
#include "field_table.h"
#include "module_config.h"
#include "result.h"

#include <functional>
#include <map>
#include <string>

namespace quillon {

// What the window's controls hold, by control name.
using FormValues = std::map<std::string, ControlValue, std::less<>>;

// The whole write: every field of the table that has a control, in the
// table's order, then the records onto cfgOut. On error the buffers are
// untouched. A control the table names but `values` lacks is
// Refusal::NoControlValue: the window gathers every one, so this never
// reaches the user.
Status storeForm(const FormValues& values, ConfigBuffers& buffers, const AnsiCodec& codec);

} // namespace quillon
