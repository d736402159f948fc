// A settings value the module's block refuses, as one line of the log: the
// console tool's English text of the refusal's code, then what it means for
// the device and the module.
#include "refusal.h"

#include "messages.h" // quillon-cli's English text of each refusal code

namespace quillon::vcom {

std::string refusalLine(const FieldSpec& field, std::string_view value, const Error& error) {
    return cli::refusalText(field, value, error) +
           ": the module's block cannot take it; the device keeps working at it, the module "
           "keeps its own value";
}

} // namespace quillon::vcom
