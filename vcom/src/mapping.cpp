// Targets and configuration lines read into mappings, every bad line with
// its number, so that nothing starts from a file that holds one.
#include "mapping.h"

#include "messages.h" // quillon-cli's English text of a refusal
#include "plan.h"     // parseModuleAddress, moduleAddressText: quillon-cli's address forms
#include "whole_number.h"

#include <set>
#include <sstream>

namespace quillon::vcom {

namespace {

Error fail(std::string message) {
    return messageError(std::move(message));
}

// The upper bound is what makes the callers' narrowing casts lossless: at most 2 goes into an int,
// at most 65535 into a uint16_t. Zero passes here, so each caller refuses port 0 itself.
std::optional<unsigned> number(std::string_view text, unsigned max) {
    const auto value = parseWholeNumber<unsigned>(text);
    if (!value || *value > max) {
        return std::nullopt;
    }
    return value;
}

// The words are views into the caller's text and must not outlive it. A carriage return separates
// like a blank, so lines ending in CR LF read the same. A '#' starts a comment only at the start
// of a word: "/dev/ttyQ0 host#1:4001 # lab" gives the two words "/dev/ttyQ0" and "host#1:4001".
std::vector<std::string_view> words(std::string_view line) {
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) {
            ++i;
        }
        std::size_t j = i;
        while (j < line.size() && line[j] != ' ' && line[j] != '\t' && line[j] != '\r') {
            ++j;
        }
        // Blanks at the end of the line leave i and j both at its size, and no empty word may be
        // stored for them.
        if (j > i) {
            if (line[i] == '#') {
                break; // a comment runs to the end of the line
            }
            out.push_back(line.substr(i, j - i));
        }
        i = j;
    }
    return out;
}

bool blankOrComment(std::string_view line) {
    return words(line).empty();
}

} // namespace

Result<std::variant<ModulePort, HostPort>> parseTarget(std::string_view text) {
    const auto colon = text.rfind(':');
    if (colon == std::string_view::npos || colon == 0 || colon + 1 == text.size()) {
        return fail("'" + std::string(text) +
                    "' is no target: write MODULE:PORT (00-0A-35-01-02-0B:1) or HOST:PORT "
                    "(192.168.77.21:4001)");
    }
    const std::string_view left = text.substr(0, colon);
    const std::string_view right = text.substr(colon + 1);
    // The module form is tried first and is binding: once the left half reads as a module address,
    // a bad port is an error and the text is not tried again as a host name.
    if (auto module = cli::parseModuleAddress(left); module) {
        const auto port = number(right, 2);
        if (!port || *port == 0) {
            return fail("'" + std::string(text) +
                        "': a module has the serial ports 1 and 2, not '" + std::string(right) +
                        "'");
        }
        return std::variant<ModulePort, HostPort>(
            ModulePort{module.value(), static_cast<int>(*port)});
    }
    const auto port = number(right, 65535);
    if (!port || *port == 0) {
        return fail("'" + std::string(text) + "': the TCP port '" + std::string(right) +
                    "' is not a number from 1 to 65535");
    }
    // Only blanks, tabs and slashes are refused here. Whether the host exists shows when the
    // service resolves it at start.
    if (left.find_first_of(" \t/") != std::string_view::npos) {
        return fail("'" + std::string(text) + "': '" + std::string(left) + "' is no host name");
    }
    return std::variant<ModulePort, HostPort>(
        HostPort{std::string(left), static_cast<std::uint16_t>(*port)});
}

// parseConfig also uses this text as its key for repeated targets. A module address is written
// from its parsed value, so two spellings of one address give the same key, while host names are
// compared as they were typed.
std::string targetText(const std::variant<ModulePort, HostPort>& target) {
    if (const auto* m = std::get_if<ModulePort>(&target)) {
        return cli::moduleAddressText(m->module) + ":" + std::to_string(m->port);
    }
    const auto& h = std::get<HostPort>(target);
    return h.host + ":" + std::to_string(h.port);
}

// The line number stays 0 and followSettings stays true, as the command line needs them;
// parseConfig overwrites both for a line of the file.
Result<Mapping> makeMapping(std::string_view device, std::string_view target) {
    if (device.empty() || device.front() != '/') {
        return fail("the device '" + std::string(device) +
                    "' is not an absolute path (like /dev/ttyQ0)");
    }
    if (device.back() == '/') {
        return fail("the device '" + std::string(device) + "' names a folder, not a file");
    }
    auto parsed = parseTarget(target);
    if (!parsed) {
        return parsed.error();
    }
    Mapping m;
    m.device = std::string(device);
    m.target = parsed.value();
    return m;
}

// Reading goes on after a bad line, so that one run reports them all. The mappings gathered on the
// way are dropped if there is a single error.
std::variant<ConfigFile, ConfigErrors> parseConfig(std::string_view text) {
    ConfigFile file;
    ConfigErrors errors;
    std::set<std::string> devices;
    std::set<std::string> targets;
    int lineNo = 0;
    std::size_t start = 0;
    while (start <= text.size()) {
        // Without a further newline, find gives npos, which min cuts to the text's size, so a last
        // line without a line end is read like the others. For "a\n" the first line ends at 1 and
        // the second is empty, from 2 to 2.
        const auto end = std::min(text.find('\n', start), text.size());
        const std::string_view line = text.substr(start, end - start);
        start = end + 1;
        ++lineNo;
        if (blankOrComment(line)) {
            if (end == text.size()) {
                break;
            }
            continue;
        }
        // There is at least one word here, since blankOrComment has skipped the other lines;
        // front() on an empty vector would be undefined.
        const auto w = words(line);
        const std::string where = "line " + std::to_string(lineNo) + ": ";
        if (w.front() == "adapter") {
            if (w.size() != 2) {
                errors.lines.push_back(where + "write 'adapter ADDRESS|NAME|MAC'");
            } else if (file.adapter) {
                errors.lines.push_back(where + "a second adapter line");
            } else {
                file.adapter = std::string(w[1]);
            }
        } else if (w.size() < 2) {
            errors.lines.push_back(where + "'" + std::string(line) +
                                   "': write DEVICE TARGET [no-settings]");
        } else {
            auto mapping = makeMapping(w[0], w[1]);
            // The options are checked even when the mapping is bad, so one line can add several
            // errors.
            bool good = mapping.ok();
            if (!good) {
                errors.lines.push_back(where + cli::messageText(mapping.error()));
            }
            bool followSettings = true;
            for (std::size_t i = 2; i < w.size(); ++i) {
                if (w[i] == "no-settings") {
                    followSettings = false;
                } else {
                    errors.lines.push_back(where + "unknown option '" + std::string(w[i]) +
                                           "' (the one option is no-settings)");
                    good = false;
                }
            }
            // The flag also guards value(), which may be taken only from a mapping that parsed.
            if (good) {
                Mapping m = std::move(mapping).value();
                m.followSettings = followSettings;
                m.line = lineNo;
                const std::string target = targetText(m.target);
                // The device is entered before the target is looked at. A line with a repeated
                // device therefore does not claim its target, but a line with a new device and a
                // repeated target does claim its device, and a later line with that device is
                // refused too.
                if (!devices.insert(m.device).second) {
                    errors.lines.push_back(where + "the device " + m.device + " comes twice");
                } else if (!targets.insert(target).second) {
                    errors.lines.push_back(where + target + " comes twice");
                } else {
                    file.mappings.push_back(std::move(m));
                }
            }
        }
        if (end == text.size()) {
            break;
        }
    }
    if (!errors.lines.empty()) {
        return errors;
    }
    return file;
}

// Nothing is checked here: a malformed line counts as a mapping line, while a file with only
// adapter lines, comments and blanks gives false.
bool hasMappingLines(std::string_view text) {
    std::istringstream in{std::string(text)};
    std::string line;
    while (std::getline(in, line)) {
        if (!blankOrComment(line) && words(line).front() != "adapter") {
            return true;
        }
    }
    return false;
}

} // namespace quillon::vcom
