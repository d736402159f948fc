// What the real platform layer does alike on Windows and POSIX: splitting a
// command's parameters and finding the folder of the running program.
#include "brimwick/system.h"

#include "brimwick/paths.h"

namespace brimwick {

std::vector<std::string> splitParameters(std::string_view parameters) {
    std::vector<std::string> arguments;
    std::size_t at = 0;
    while (at < parameters.size()) {
        const std::size_t start = parameters.find_first_not_of(" \t", at);
        // Only blanks remain, so trailing ones add no empty argument: "a  b " yields just "a" and
        // "b".
        if (start == std::string_view::npos) {
            break;
        }
        std::size_t end = parameters.find_first_of(" \t", start);
        if (end == std::string_view::npos) {
            end = parameters.size();
        }
        arguments.emplace_back(parameters.substr(start, end - start));
        at = end;
    }
    return arguments;
}

std::string SystemFolders::programFolder() {
    return folderOf(runningProgramFile());
}

} // namespace brimwick
