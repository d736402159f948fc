#pragma once

#include <string>
#include <string_view>

namespace brimwick {

// The application's title, shown on its message boxes: the program's file
// name up to its first full stop, with every letter after the first in lower
// case ("C:\\Kit\\BRIMWICK.EXE" gives "Brimwick"). Only ASCII letters change
// case; other bytes are kept as they are.
std::string applicationTitle(std::string_view programPath);

} // namespace brimwick
