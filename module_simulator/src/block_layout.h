// Where the simulator finds what it acts on in a module's 286-byte block: the
// device's own address and the two serial port records, at the offsets and
// under the names of the configuration tool's layout (quillon/block_layout.h:
// records as offsets in the block, fields as offsets in their record). The
// module keeps every other byte as the configuration tool wrote it.
#pragma once

#include "orbisk/protocol.h"
#include "quillon/block_layout.h"

namespace orbisk::sim {

namespace layout = quillon::layout;

static_assert(layout::kModuleConfigSize == protocol::kConfigSize);
static_assert(layout::kDeviceNameWidth == protocol::kNameSize);

} // namespace orbisk::sim
