// The title of the installer's message boxes, made from the program's own
// file name, as the program of its kind does.
#include "brimwick/application.h"

#include "brimwick/paths.h"

namespace brimwick {

std::string applicationTitle(std::string_view programPath) {
    std::string_view name = fileNameOf(programPath);
    // Without a dot, find gives npos and substr keeps the whole name.
    name = name.substr(0, name.find('.'));
    std::string title(name);
    for (std::size_t i = 1; i < title.size(); ++i) {
        const char c = title[i];
        if (c >= 'A' && c <= 'Z') {
            title[i] = static_cast<char>(c - 'A' + 'a');
        }
    }
    return title;
}

} // namespace brimwick
