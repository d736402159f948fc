// Which folder of the driver kit serves this system: one per Windows
// generation and bitness.
#include "brimwick/driver_kit.h"

namespace brimwick {

std::string_view driverFolderName(bool xp, bool x64) {
    if (xp) {
        return x64 ? kDriverFolderNames[2] : kDriverFolderNames[0];
    }
    return x64 ? kDriverFolderNames[3] : kDriverFolderNames[1];
}

} // namespace brimwick
