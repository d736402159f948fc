// Reading and writing quillon-cli's files: configurations, backups and
// plans. Every failure says which file and why, in the system's words.
#include "files.h"

#include "context.h"

#include <cerrno>
#include <fstream>
#include <istream>
#include <sstream>
#include <system_error>

namespace quillon::cli {

namespace fs = std::filesystem;

namespace {

// Largest file read: a configuration is about 3 KiB, a plan of 100 modules
// a few KiB.
constexpr std::uintmax_t kMaxInputFile = 16u << 20;

} // namespace

// Going through u8string makes the path read the bytes as UTF-8; built from a plain std::string on
// Windows, it would take them as the system's narrow encoding.
fs::path utf8Path(const std::string& text) {
    return fs::path(std::u8string(text.begin(), text.end()));
}
std::string shown(const fs::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

std::string readTextFile(const fs::path& path) {
    std::error_code ec;
    const auto size = fs::file_size(path, ec);
    if (ec) {
        throw Stop{kExitUsage, "cannot read " + shown(path) + ": " + ec.message()};
    }
    if (size > kMaxInputFile) {
        throw Stop{kExitUsage, shown(path) + " is too large to be a configuration or a plan"};
    }
    // Binary, so that the bytes arrive as stored: text mode on Windows would rewrite line ends.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw Stop{kExitUsage, "cannot open " + shown(path)};
    }
    std::ostringstream text;
    // An empty file sets the fail state of `text` here, but str() still returns the empty string.
    text << in.rdbuf();
    return text.str();
}

// A pipe has no size to ask for beforehand, so the limit is checked after each chunk. A file
// really named "-" can be given as "./-".
std::string readInput(const std::string& name, std::istream* in) {
    if (name != "-") {
        return readTextFile(utf8Path(name));
    }
    if (in == nullptr) {
        throw Stop{kExitUsage, "standard input cannot be read here"};
    }
    std::string text;
    char chunk[4096];
    // A short last read fails yet leaves its bytes, which gcount() reports. 10000 bytes arrive as
    // 4096, 4096 and 1808; the next read yields 0 and ends the loop.
    while (in->read(chunk, sizeof chunk) || in->gcount() > 0) {
        text.append(chunk, static_cast<std::size_t>(in->gcount()));
        if (text.size() > kMaxInputFile) {
            throw Stop{kExitUsage, "standard input is too large to be a configuration or a plan"};
        }
    }
    return text;
}

void writeTextFile(const fs::path& path, const std::string& text) {
    fs::path temporary = path;
    // Appended to the full name, so the temporary file lies in the target's folder and the rename
    // need not cross to another volume.
    temporary += ".tmp";
    {
        // Cleared first, so that a value found after a failure is not left over from an earlier
        // call. The inner block closes the stream before the rename.
        errno = 0;
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out) {
            // The system's reason, e.g. a folder that does not exist.
            const int why = errno;
            std::error_code ec;
            const fs::path folder = path.parent_path();
            // A bare file name has an empty parent, meaning the current folder, and skips this
            // test.
            if (!folder.empty() && !fs::is_directory(folder, ec)) {
                throw Stop{kExitUsage, "cannot write " + shown(path) + ": the folder " +
                                           shown(folder) + " does not exist"};
            }
            throw Stop{kExitUsage, "cannot write " + shown(path) + ": " +
                                       (why != 0 ? std::generic_category().message(why)
                                                 : std::string("it cannot be opened"))};
        }
        out << text;
        // Pushes buffered text out now, while a full disk can still be noticed by the test below.
        out.flush();
        if (!out) {
            const int why = errno;
            std::error_code ignored;
            fs::remove(temporary, ignored);
            throw Stop{kExitUsage, "cannot write " + shown(path) + ": " +
                                       (why != 0 ? std::generic_category().message(why)
                                                 : std::string("the write failed"))};
        }
    }
    std::error_code ec;
    fs::rename(temporary, path, ec);
    if (ec) {
        // Windows does not rename over an existing file.
        fs::remove(path, ec);
        fs::rename(temporary, path, ec);
    }
    // `ec` holds the result of the last rename tried; a success clears it.
    if (ec) {
        std::error_code ignored;
        // Uses a code of its own, so that the message still gives the rename's reason.
        fs::remove(temporary, ignored);
        throw Stop{kExitUsage, "cannot write " + shown(path) + ": " + ec.message()};
    }
}

} // namespace quillon::cli
