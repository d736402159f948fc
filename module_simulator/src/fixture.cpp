// Fixture files read into the modules a simulator serves, and the modules
// generated for --count.
#include "fixture.h"

#include "block_layout.h"
#include "quillon/le_bytes.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <fstream>
#include <iconv.h>
#include <limits>
#include <sstream>

namespace orbisk::sim {
namespace {

using protocol::ConfigBlock;
using namespace quillon::layout;
namespace le = quillon::le;

// The carriage return is in the set because getline leaves it at the end of a line from a CRLF
// file. A string of nothing but these characters gives an empty one, which is how the parser
// recognises a blank line.
std::string trim(const std::string& s) {
    const auto b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos) {
        return {};
    }
    const auto e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

[[noreturn]] void fail(std::size_t line, const std::string& what) {
    throw FixtureError("line " + std::to_string(line) + ": " + what);
}

// The [module] section being read. Its keys may come in any order, so whatever depends on several
// of them waits for finish(), which runs at the next [module] or at the end of the text.
struct Pending {
    ModuleProfile profile;
    std::size_t line = 0;
    bool hasMac = false, hasIp = false, hasMask = false;
    // The key that set the name ("name" or "name-hex"), for a second one.
    std::string nameKey;
    // The bytes of all "block" lines of the section, joined in the order they were read.
    std::vector<std::uint8_t> block;
    std::size_t blockLine = 0; // where the block begins; 0: none given
    bool clone = false;
};

// Checks the section as a whole, fills in what it left out and appends it to `out`. Faults that
// belong to no single key are reported at the line of the [module] header.
void finish(Pending& p, std::vector<ModuleProfile>& out) {
    if (!p.hasMac) {
        fail(p.line, "module without mac");
    }
    if (!p.hasIp) {
        fail(p.line, "module without ip");
    }
    if (!p.hasMask) {
        p.profile.mask = {255, 255, 255, 0};
    }
    // Looks only at modules already finished, so of two sections with one hardware address it is
    // the later that must say "clone = yes"; the first one may not.
    const bool repeated = std::any_of(
        out.begin(), out.end(), [&](const ModuleProfile& m) { return m.mac == p.profile.mac; });
    if (repeated && !p.clone) {
        fail(p.line, "hardware address " + protocol::formatMac(p.profile.mac) +
                         " used twice (\"clone = yes\" allows it)");
    }
    if (p.clone && !repeated) {
        fail(p.line, "clone of no earlier module: no module before it has the hardware address " +
                         protocol::formatMac(p.profile.mac));
    }
    // A block that is too long was refused while its lines were read, so this catches one that is
    // too short. That can only be known once the section has ended, hence the line where the block
    // began.
    if (p.blockLine != 0) {
        if (p.block.size() != protocol::kConfigSize) {
            fail(p.blockLine, "block has " + std::to_string(p.block.size()) + " bytes, not 286");
        }
        // A given block is taken as it stands: the section's name, ip and mask stay in the profile
        // and are not written into it.
        std::copy(p.block.begin(), p.block.end(), p.profile.factory.begin());
    } else {
        // Has to come after the default mask is set, since the block copies name, address and mask
        // from the profile. out.size() is this module's position in the list, as it is not
        // appended yet.
        p.profile.factory = defaultBlock(p.profile, out.size());
    }
    out.push_back(p.profile);
}

void setName(Pending& p, std::size_t line, const std::string& key,
             const std::vector<std::uint8_t>& bytes) {
    // Tests the key and not the name's bytes, so an empty name also counts as the one name a
    // module may have.
    if (!p.nameKey.empty()) {
        fail(line, "a module has one name: \"" + key + "\" after \"" + p.nameKey + "\"");
    }
    // The copy below goes into an array of fixed size and checks nothing itself, so this test must
    // stay ahead of it.
    if (bytes.size() > protocol::kNameSize) {
        fail(line, "name has " + std::to_string(bytes.size()) + " bytes, at most 21 fit");
    }
    p.profile.name.fill(0);
    std::copy(bytes.begin(), bytes.end(), p.profile.name.begin());
    p.nameKey = key;
}

// The name as code page 936 bytes; a text the code page cannot hold is
// reported at its line.
std::vector<std::uint8_t> nameBytes(std::size_t line, const std::string& text) {
    try {
        return utf8ToCp936(text);
    } catch (const FixtureError& e) {
        // utf8ToCp936() knows nothing of lines, so its message is thrown again with the line in
        // front.
        fail(line, e.what());
    }
}

} // namespace

// For /24 the shift gives 256, less one is 255, and inverted that is 0xFFFFFF00, or 255.255.255.0.
// Prefix 0 is a case of its own because shifting a 32-bit value by 32 is undefined; from 32 up the
// result is all ones.
protocol::Ipv4 prefixMask(unsigned prefix) {
    const std::uint32_t bits =
        prefix == 0 ? 0U : (prefix >= 32 ? 0xFFFFFFFFU : ~((1U << (32U - prefix)) - 1U));
    return {static_cast<std::uint8_t>(bits >> 24), static_cast<std::uint8_t>(bits >> 16),
            static_cast<std::uint8_t>(bits >> 8), static_cast<std::uint8_t>(bits)};
}

std::optional<long long> parseInteger(std::string_view text) {
    std::size_t i = text.find_first_not_of(" \t\n\v\f\r");
    if (i == std::string_view::npos) {
        return std::nullopt;
    }
    const bool negative = text[i] == '-';
    // After a lone sign `i` equals the length; from_chars then gets an empty range and reports an
    // error, so "-" is refused.
    if (text[i] == '+' || text[i] == '-') {
        ++i;
    }
    // The magnitude as an unsigned number, which from_chars reads without a
    // sign of its own: "+-5" stays refused.
    unsigned long long magnitude = 0;
    const char* const end = text.data() + text.size();
    const auto [stop, ec] = std::from_chars(text.data() + i, end, magnitude);
    // Refuses a text without digits, a number too large for the unsigned type, and anything left
    // after the digits ("12 " or "12x"). The limit on the magnitude keeps both the cast and the
    // negation below within long long.
    if (ec != std::errc() || stop != end ||
        magnitude > static_cast<unsigned long long>(std::numeric_limits<long long>::max())) {
        return std::nullopt;
    }
    const auto value = static_cast<long long>(magnitude);
    return negative ? -value : value;
}

std::vector<std::uint8_t> utf8ToCp936(const std::string& text) {
    iconv_t cd = ::iconv_open("CP936", "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        throw FixtureError("this system cannot convert to code page 936");
    }
    // iconv takes a pointer to non-const input, so it works on a copy.
    std::vector<char> in(text.begin(), text.end());
    // A character takes at least one byte in UTF-8 and at most two in code page 936, so twice the
    // input is enough and iconv does not run out of room.
    std::vector<char> out(text.size() * 2 + 8);
    char* inp = in.data();
    std::size_t inLeft = in.size();
    char* outp = out.data();
    std::size_t outLeft = out.size();
    // iconv moves inp and outp along as it converts. The descriptor is closed before the result is
    // judged, so the throw below does not leak it.
    const std::size_t r = ::iconv(cd, &inp, &inLeft, &outp, &outLeft);
    ::iconv_close(cd);
    // r > 0 would count characters replaced rather than converted.
    if (r == static_cast<std::size_t>(-1) || inLeft != 0 || r != 0) {
        throw FixtureError("name \"" + text + "\" cannot be written in code page 936");
    }
    // outp now stands just past the last byte written, so the unused rest of `out` is left behind.
    return {reinterpret_cast<std::uint8_t*>(out.data()), reinterpret_cast<std::uint8_t*>(outp)};
}

// Starts from zeros, lays the filler patterns down, then writes the fields. Bytes between the two
// patterns that no field sets stay zero.
ConfigBlock defaultBlock(const ModuleProfile& m, std::size_t index) {
    ConfigBlock b{};
    // Bytes the configuration tool only carries through: a recognisable
    // pattern, so that a test sees whether they came back unchanged.
    for (std::size_t i = 0; i < kBasicOffset; ++i) {
        // The index shifts the pattern, so modules differ here too: byte 2 is 15 for index 0 and
        // 28 for index 1.
        b[i] = static_cast<std::uint8_t>((i * 7 + index * 13 + 1) & 0xFF);
    }
    for (std::size_t i = kPort1Offset + kPortConfigSize; i < protocol::kConfigSize; ++i) {
        b[i] = static_cast<std::uint8_t>((i * 5 + index * 3 + 2) & 0xFF);
    }
    std::copy(m.name.begin(), m.name.end(), b.begin() + kBasicOffset + kDeviceNameOffset);
    std::copy(m.ip.begin(), m.ip.end(), b.begin() + kBasicOffset + kDeviceIpOffset);
    protocol::Ipv4 gateway = m.ip;
    for (std::size_t i = 0; i < 4; ++i) {
        gateway[i] = static_cast<std::uint8_t>(m.ip[i] & m.mask[i]);
    }
    gateway[3] = static_cast<std::uint8_t>(gateway[3] | 1);
    std::copy(gateway.begin(), gateway.end(), b.begin() + kBasicOffset + kGatewayOffset);
    std::copy(m.mask.begin(), m.mask.end(), b.begin() + kBasicOffset + kSubnetMaskOffset);
    // Port 1 first, then port 2 (whose record comes first in the block).
    const std::size_t ports[2] = {kPort1Offset, kPort2Offset};
    for (std::size_t p = 0; p < 2; ++p) {
        const std::size_t at = ports[p];
        b[at + kPortEnabledOffset] = 1;
        b[at + kNetworkModeOffset] = 0; // TCP server
        // Port 1 gets 4001 here and 5001 as its destination port, port 2 gets 4002 and 5002.
        le::storeU16(b, at + kLocalPortOffset, static_cast<std::uint16_t>(4001 + p));
        le::storeU16(b, at + kDestPortOffset, static_cast<std::uint16_t>(5001 + p));
        le::storeU32(b, at + kBaudRateOffset, 115200);
        b[at + kDataBitsOffset] = 8;
        b[at + kStopBitsOffset] = 1;
        b[at + kParityOffset] = 4; // none
        b[at + kCloseOnCableLossOffset] = 1;
        le::storeU32(b, at + kRxPackLengthOffset, 1024);
        le::storeU32(b, at + kRxPackTimeoutOffset, 1);
    }
    return b;
}

// Reads line by line into one Pending. The first fault ends the parse by exception, so a caller
// gets either the whole list or none of it; a text without sections gives an empty list.
std::vector<ModuleProfile> parseFixture(const std::string& text) {
    std::vector<ModuleProfile> out;
    // A byte-order mark, as some editors write at the start of UTF-8 text.
    const std::string_view kBom = "\xEF\xBB\xBF";
    std::istringstream in(text.starts_with(kBom) ? text.substr(kBom.size()) : text);
    std::string raw;
    std::size_t lineNo = 0;
    bool inModule = false;
    Pending p;
    while (std::getline(in, raw)) {
        // Counted before blank lines and comments are skipped, so that messages match the line
        // numbers an editor shows.
        ++lineNo;
        const std::string line = trim(raw);
        // A "#" starts a comment only as the first character of the trimmed line; further on it is
        // part of the value.
        if (line.empty() || line[0] == '#') {
            continue;
        }
        if (line == "[module]") {
            if (inModule) {
                finish(p, out);
            }
            // A fresh Pending keeps keys of the previous section from carrying over. finish() must
            // have run before this, or that module would be lost.
            p = Pending{};
            p.line = lineNo;
            inModule = true;
            continue;
        }
        // The line splits at its first "=", so a value may itself contain one.
        const auto eq = line.find('=');
        if (eq == std::string::npos) {
            fail(lineNo, "expected \"key = value\" or [module]");
        }
        if (!inModule) {
            fail(lineNo, "key outside a [module] section");
        }
        const std::string key = trim(line.substr(0, eq));
        const std::string value = trim(line.substr(eq + 1));
        if (key == "mac") {
            const auto mac = protocol::parseMac(value);
            if (!mac) {
                fail(lineNo, "bad hardware address \"" + value + "\"");
            }
            // A repeated mac, ip, mask, version or clone key replaces the earlier value; only the
            // two name keys refuse a second one, and block lines add up.
            p.profile.mac = *mac;
            p.hasMac = true;
        } else if (key == "ip" || key == "mask") {
            const auto ip = protocol::parseIpv4(value);
            if (!ip) {
                fail(lineNo, "bad IPv4 address \"" + value + "\"");
            }
            (key == "ip" ? p.profile.ip : p.profile.mask) = *ip;
            (key == "ip" ? p.hasIp : p.hasMask) = true;
        } else if (key == "name") {
            setName(p, lineNo, key, nameBytes(lineNo, value));
        } else if (key == "name-hex") {
            const auto bytes = protocol::fromHex(value);
            if (!bytes) {
                fail(lineNo, "name-hex is not hexadecimal");
            }
            setName(p, lineNo, key, *bytes);
        } else if (key == "clone") {
            if (value != "yes" && value != "no") {
                fail(lineNo, "clone wants yes or no");
            }
            p.clone = value == "yes";
        } else if (key == "version") {
            const auto v = parseInteger(value);
            // The range is tested on the wide signed value, before the cast to a byte could turn
            // 256 into 0.
            if (!v || *v < 0 || *v > 255) {
                fail(lineNo, "version must be a number from 0 to 255");
            }
            p.profile.version = static_cast<std::uint8_t>(*v);
        } else if (key == "block") {
            const auto bytes = protocol::fromHex(value);
            if (!bytes) {
                fail(lineNo, "block is not hexadecimal");
            }
            // A long block may be spread over several lines. Excess is reported at the line that
            // goes past the limit, while blockLine keeps the first.
            p.block.insert(p.block.end(), bytes->begin(), bytes->end());
            if (p.block.size() > protocol::kConfigSize) {
                fail(lineNo, "block longer than 286 bytes");
            }
            if (p.blockLine == 0) {
                p.blockLine = lineNo;
            }
        } else {
            fail(lineNo, "unknown key \"" + key + "\"");
        }
    }
    // No header follows the last section, so it is finished here.
    if (inModule) {
        finish(p, out);
    }
    return out;
}

std::vector<ModuleProfile> loadFixture(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    if (!f) {
        throw FixtureError("cannot open " + path);
    }
    std::ostringstream s;
    s << f.rdbuf();
    try {
        return parseFixture(s.str());
    } catch (const FixtureError& e) {
        throw FixtureError(path + ": " + e.what());
    }
}

namespace {

// 02-4F-52-<series>-<n high>-<n low>: generated modules count in series 00,
// fresh ones in F0, so that both kinds can share one network.
protocol::HardwareAddress numberedMac(std::uint8_t series, std::uint32_t n) {
    // Only the low 16 bits of `n` go in: 300 ends in 01-2C. Both callers limit their count to
    // 0xFFFF, which keeps the addresses within a series distinct.
    return {0x02,
            0x4F,
            0x52,
            series,
            static_cast<std::uint8_t>(n >> 8),
            static_cast<std::uint8_t>(n & 0xFF)};
}

} // namespace

std::vector<ModuleProfile> generateModules(std::size_t count, const protocol::Ipv4& base,
                                           unsigned prefix) {
    // Must come before the shift below, which is only defined for a prefix up to 32.
    if (prefix > 30) {
        throw FixtureError("generated modules need a network of at least /30");
    }
    // A /0 network has 2^32 addresses, one more than 32 bits hold, so the largest value stands in.
    const std::uint32_t size = prefix == 0 ? 0xFFFFFFFFU : (1U << (32U - prefix));
    // Addresses start at offset 10 and the last one of the network, its broadcast address, stays
    // free. In a /24, 245 modules end at .254, and 245 + 11 = 256 just fits; 246 are refused.
    if (count > 0xFFFF || count + 11 > size) {
        throw FixtureError(std::to_string(count) + " modules do not fit the network");
    }
    const auto mask = prefixMask(prefix);
    std::uint32_t net = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        net = (net << 8) | static_cast<std::uint32_t>(base[i] & mask[i]);
    }
    // "模块" in code page 936, then the module's number.
    static const std::uint8_t kPrefix[] = {0xC4, 0xA3, 0xBF, 0xE9};
    std::vector<ModuleProfile> out;
    out.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        ModuleProfile m;
        const auto n = static_cast<std::uint32_t>(i + 1);
        m.mac = numberedMac(0x00, n);
        // Counting on the 32-bit number carries into the next byte: in a /16 the module with i =
        // 246 gets an address ending in 1.0.
        const std::uint32_t ip = net + 10 + static_cast<std::uint32_t>(i);
        m.ip = {static_cast<std::uint8_t>(ip >> 24), static_cast<std::uint8_t>(ip >> 16),
                static_cast<std::uint8_t>(ip >> 8), static_cast<std::uint8_t>(ip)};
        m.mask = mask;
        std::copy(std::begin(kPrefix), std::end(kPrefix), m.name.begin());
        const std::string digits = std::to_string(n);
        // Pads to four digits, 7 to "0007"; larger numbers keep their five, so prefix and digits
        // take at most nine bytes.
        const std::string padded =
            std::string(digits.size() < 4 ? 4 - digits.size() : 0, '0') + digits;
        std::copy(padded.begin(), padded.end(), m.name.begin() + 4);
        // Versions run from 1 to 9 and start over, so the tenth module has 1 again.
        m.version = static_cast<std::uint8_t>(1 + i % 9);
        // Comes last because it copies the name, address and mask set above.
        m.factory = defaultBlock(m, i);
        out.push_back(m);
    }
    return out;
}

std::vector<ModuleProfile> generateFactoryModules(std::size_t count) {
    // Beyond this the 16-bit number in the hardware address would wrap and addresses would repeat.
    if (count > 0xFFFF) {
        throw FixtureError(std::to_string(count) + " fresh modules: at most 65535");
    }
    // Every unit leaves the factory with the same block, made once from the
    // first one; only the hardware addresses differ.
    ModuleProfile first;
    first.ip = kFactoryIp;
    first.mask = kFactoryMask;
    static const std::uint8_t kFactoryName[] = {0xC4, 0xA3, 0xBF, 0xE9}; // "模块"
    std::copy(std::begin(kFactoryName), std::end(kFactoryName), first.name.begin());
    first.version = 1;
    // The fixed index 0 matters: passing each unit's own would change the filler bytes and make
    // the blocks differ.
    const ConfigBlock factory = defaultBlock(first, 0);
    std::vector<ModuleProfile> out;
    out.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        ModuleProfile m = first;
        const auto n = static_cast<std::uint32_t>(i + 1);
        m.mac = numberedMac(0xF0, n);
        // `first` was never given the block itself, so each copy needs it set here.
        m.factory = factory;
        out.push_back(m);
    }
    return out;
}

} // namespace orbisk::sim
