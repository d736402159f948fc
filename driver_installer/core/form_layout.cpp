// Looking up frmMain's controls by name in the one description both windows
// are built from; a name that is not there is a programming error, said as
// such.
#include "brimwick/form_layout.h"

#include <stdexcept>
#include <string>

namespace brimwick {

std::size_t formControlIndex(std::string_view name) {
    for (std::size_t i = 0; i < kFormControls.size(); ++i) {
        if (kFormControls[i].name == name) {
            return i;
        }
    }
    throw std::out_of_range("frmMain has no control " + std::string(name));
}

const ControlEntry& formControl(std::string_view name) {
    // An unknown name throws inside formControlIndex, before the table is indexed.
    return kFormControls[formControlIndex(name)];
}

} // namespace brimwick
