#include "orbisk/protocol.h"

#include "quillon/le_bytes.h"

#include <algorithm>
#include <charconv>
#include <cstring>

namespace orbisk::protocol {
namespace {

namespace le = quillon::le;

// Byte writer into a buffer as large as the largest datagram; every message
// fits, and a write past it (impossible for our messages) is dropped rather
// than made.
class Writer {
  public:
    void u8(std::uint8_t v) {
        if (n_ < buf_.size()) {
            buf_[n_++] = v;
        }
    }
    void u16(std::uint16_t v) {
        std::array<std::uint8_t, 2> b;
        le::store<std::uint16_t>(b, v);
        bytes(b);
    }
    void u32(std::uint32_t v) {
        std::array<std::uint8_t, 4> b;
        le::store<std::uint32_t>(b, v);
        bytes(b);
    }
    template <std::size_t N> void bytes(const std::array<std::uint8_t, N>& a) {
        const std::size_t k = std::min(N, buf_.size() - n_);
        std::memcpy(buf_.data() + n_, a.data(), k);
        n_ += k;
    }
    void patch16(std::size_t at, std::uint16_t v) { le::storeU16(buf_, at, v); }
    std::size_t size() const { return n_; }
    std::span<const std::uint8_t> written() const { return std::span(buf_).first(n_); }

  private:
    std::array<std::uint8_t, kMaxDatagram> buf_;
    std::size_t n_ = 0;
};

// Bounds-checked reader over a span: every read checks what is left, so a
// decoder built on it cannot step past the datagram.
class Reader {
  public:
    explicit Reader(std::span<const std::uint8_t> s) : s_(s) {}
    std::size_t left() const { return s_.size() - pos_; }
    bool u8(std::uint8_t& v) {
        if (left() < 1) {
            return false;
        }
        v = s_[pos_++];
        return true;
    }
    bool u16(std::uint16_t& v) {
        if (left() < 2) {
            return false;
        }
        v = le::loadU16(s_, pos_);
        pos_ += 2;
        return true;
    }
    bool u32(std::uint32_t& v) {
        if (left() < 4) {
            return false;
        }
        v = le::loadU32(s_, pos_);
        pos_ += 4;
        return true;
    }
    template <std::size_t N> bool bytes(std::array<std::uint8_t, N>& a) {
        if (left() < N) {
            return false;
        }
        std::copy_n(s_.begin() + static_cast<std::ptrdiff_t>(pos_), N, a.begin());
        pos_ += N;
        return true;
    }

  private:
    std::span<const std::uint8_t> s_;
    std::size_t pos_ = 0;
};

// Writes the header with a zero payload length; `finish` fills it in and
// appends the CRC once the payload is written behind it.
void startFrame(Writer& w, const Header& h, Opcode op) {
    w.bytes(kMagic);
    w.u8(kVersion);
    w.u8(static_cast<std::uint8_t>(op));
    w.u32(h.txid);
    w.bytes(h.target);
    w.bytes(h.sender);
    w.u16(0);
}

std::vector<std::uint8_t> finishFrame(Writer& w) {
    const std::size_t len = w.size() - kHeaderSize;
    w.patch16(kLengthOffset, static_cast<std::uint16_t>(len));
    w.u32(crc32(w.written()));
    const auto out = w.written();
    return {out.begin(), out.end()};
}

struct PayloadEncoder {
    Writer w;
    void operator()(const SearchRequest& m) {
        // The count is one byte on the wire; callers never hold more than
        // kMaxKnown, and a longer list is cut rather than wrapped.
        const std::size_t n = std::min(m.known.size(), kMaxKnown);
        w.u8(m.attempt);
        w.u16(m.spreadMs);
        w.u8(static_cast<std::uint8_t>(n));
        for (std::size_t i = 0; i < n; ++i) {
            w.bytes(m.known[i]);
        }
    }
    void operator()(const SearchReply& m) {
        w.bytes(m.ip);
        w.bytes(m.mac);
        w.bytes(m.name);
        w.u8(m.version);
        w.bytes(m.mask);
    }
    void operator()(const GetConfigRequest& m) { w.u8(m.attempt); }
    void operator()(const GetConfigReply& m) {
        w.u8(m.status);
        if (m.status == kStatusOk) {
            w.bytes(m.config);
        }
    }
    void operator()(const SetConfigRequest& m) {
        w.u8(m.attempt);
        w.bytes(m.adapterMac);
        w.bytes(m.config);
    }
    void operator()(const SetConfigReply& m) { w.u8(m.status); }
    void operator()(const ResetRequest& m) { w.u8(m.attempt); }
    void operator()(const ResetReply& m) { w.u8(m.status); }
};

bool isRequest(Opcode op) {
    return (static_cast<unsigned>(op) & 0x80U) == 0;
}

struct Frame {
    Header header;
    Opcode opcode{};
    std::span<const std::uint8_t> payload;
};

// Checks everything that does not depend on the opcode's payload.
DecodeResult<Frame> openFrame(std::span<const std::uint8_t> d, bool wantRequest) {
    if (d.size() < kHeaderSize + kCrcSize) {
        return DecodeError::TooShort;
    }
    if (d.size() > kMaxDatagram) {
        return DecodeError::TooLong;
    }
    if (!std::equal(kMagic.begin(), kMagic.end(), d.begin())) {
        return DecodeError::BadMagic;
    }
    if (d[kVersionOffset] != kVersion) {
        return DecodeError::BadVersion;
    }
    const std::size_t len = le::loadU16(d, kLengthOffset);
    if (kHeaderSize + len + kCrcSize != d.size()) {
        return DecodeError::BadLength;
    }
    const auto covered = d.first(kHeaderSize + len);
    if (crc32(covered) != le::loadU32(d, kHeaderSize + len)) {
        return DecodeError::BadCrc;
    }
    if (!isKnownOpcode(d[kOpcodeOffset])) {
        return DecodeError::UnknownOpcode;
    }
    Frame f;
    f.opcode = static_cast<Opcode>(d[kOpcodeOffset]);
    if (isRequest(f.opcode) != wantRequest) {
        return DecodeError::WrongDirection;
    }
    f.header = peekHeader(d)->header;
    f.payload = d.subspan(kHeaderSize, len);
    return f;
}

// The payload's size has been checked against expected_payload_size before
// these run; the reads stay bounds-checked all the same.
std::optional<Request> decodeRequestPayload(Opcode op, std::span<const std::uint8_t> p) {
    Reader r(p);
    switch (op) {
    case Opcode::SearchRequest: {
        SearchRequest m;
        std::uint8_t count = 0;
        if (!r.u8(m.attempt) || !r.u16(m.spreadMs) || !r.u8(count)) {
            return std::nullopt;
        }
        m.known.resize(count);
        for (auto& mac : m.known) {
            if (!r.bytes(mac)) {
                return std::nullopt;
            }
        }
        return m;
    }
    case Opcode::GetConfigRequest: {
        GetConfigRequest m;
        if (!r.u8(m.attempt)) {
            return std::nullopt;
        }
        return m;
    }
    case Opcode::SetConfigRequest: {
        SetConfigRequest m;
        if (!r.u8(m.attempt) || !r.bytes(m.adapterMac) || !r.bytes(m.config)) {
            return std::nullopt;
        }
        return m;
    }
    case Opcode::ResetRequest: {
        ResetRequest m;
        if (!r.u8(m.attempt)) {
            return std::nullopt;
        }
        return m;
    }
    default:
        return std::nullopt;
    }
}

std::optional<Reply> decodeReplyPayload(const Header& h, Opcode op,
                                        std::span<const std::uint8_t> p) {
    Reader r(p);
    switch (op) {
    case Opcode::SearchReply: {
        SearchReply m;
        if (!r.bytes(m.ip) || !r.bytes(m.mac) || !r.bytes(m.name) || !r.u8(m.version) ||
            !r.bytes(m.mask)) {
            return std::nullopt;
        }
        // One module, one address: a reply that names another module in its
        // payload than in its header is not trusted.
        if (m.mac != h.sender) {
            return std::nullopt;
        }
        return m;
    }
    case Opcode::GetConfigReply: {
        GetConfigReply m;
        if (!r.u8(m.status)) {
            return std::nullopt;
        }
        if (m.status == kStatusOk && !r.bytes(m.config)) {
            return std::nullopt;
        }
        return m;
    }
    case Opcode::SetConfigReply: {
        SetConfigReply m;
        if (!r.u8(m.status)) {
            return std::nullopt;
        }
        return m;
    }
    case Opcode::ResetReply: {
        ResetReply m;
        if (!r.u8(m.status)) {
            return std::nullopt;
        }
        return m;
    }
    default:
        return std::nullopt;
    }
}

bool payloadSizeFits(Opcode op, std::span<const std::uint8_t> p) {
    const auto want = expectedPayloadSize(op, p);
    return want && *want == p.size();
}

const std::array<std::uint32_t, 256>& crcTable() {
    static const auto table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t c = i;
            for (int k = 0; k < 8; ++k) {
                c = (c & 1U) ? 0xEDB88320U ^ (c >> 1) : c >> 1;
            }
            t[i] = c;
        }
        return t;
    }();
    return table;
}

// Reads the unsigned number in `base` that starts at text[at] (digits only,
// no sign or prefix) into `value` and returns how many digits it has: 0 when
// there is none. A number too large for `value` still counts all its digits
// and leaves `value` as it was, so a caller that allows few digits refuses it.
std::size_t readDigits(std::string_view text, std::size_t at, unsigned& value, int base) {
    const char* const first = text.data() + at;
    const auto [stop, ec] = std::from_chars(first, text.data() + text.size(), value, base);
    return ec == std::errc::invalid_argument ? 0 : static_cast<std::size_t>(stop - first);
}

} // namespace

const char* to_string(DecodeError e) {
    switch (e) {
    case DecodeError::TooShort:
        return "too short";
    case DecodeError::TooLong:
        return "too long";
    case DecodeError::BadMagic:
        return "bad magic";
    case DecodeError::BadVersion:
        return "unsupported protocol version";
    case DecodeError::BadLength:
        return "payload length disagrees with datagram size";
    case DecodeError::BadCrc:
        return "CRC mismatch";
    case DecodeError::UnknownOpcode:
        return "unknown opcode";
    case DecodeError::WrongDirection:
        return "wrong direction";
    case DecodeError::BadPayload:
        return "payload invalid for opcode";
    }
    return "?";
}

Opcode opcodeOf(const Request& m) {
    switch (m.index()) {
    case 0:
        return Opcode::SearchRequest;
    case 1:
        return Opcode::GetConfigRequest;
    case 2:
        return Opcode::SetConfigRequest;
    default:
        return Opcode::ResetRequest;
    }
}

Opcode opcodeOf(const Reply& m) {
    switch (m.index()) {
    case 0:
        return Opcode::SearchReply;
    case 1:
        return Opcode::GetConfigReply;
    case 2:
        return Opcode::SetConfigReply;
    default:
        return Opcode::ResetReply;
    }
}

Opcode replyOpcodeFor(Opcode request) {
    return static_cast<Opcode>(static_cast<std::uint8_t>(request) | 0x80U);
}

const char* opcodeName(Opcode op) {
    switch (op) {
    case Opcode::SearchRequest:
        return "search";
    case Opcode::GetConfigRequest:
        return "get-config";
    case Opcode::SetConfigRequest:
        return "set-config";
    case Opcode::ResetRequest:
        return "reset";
    case Opcode::SearchReply:
        return "search-reply";
    case Opcode::GetConfigReply:
        return "get-config-reply";
    case Opcode::SetConfigReply:
        return "set-config-reply";
    case Opcode::ResetReply:
        return "reset-reply";
    }
    return "?";
}

std::vector<std::uint8_t> encode(const Header& h, const Request& m) {
    PayloadEncoder e;
    startFrame(e.w, h, opcodeOf(m));
    std::visit(e, m);
    return finishFrame(e.w);
}

std::vector<std::uint8_t> encode(const Header& h, const Reply& m) {
    PayloadEncoder e;
    startFrame(e.w, h, opcodeOf(m));
    std::visit(e, m);
    return finishFrame(e.w);
}

std::optional<std::size_t> expectedPayloadSize(Opcode op, std::span<const std::uint8_t> payload) {
    switch (op) {
    case Opcode::SearchRequest: {
        if (payload.size() < kSearchRequestFixed) {
            return std::nullopt;
        }
        const std::size_t known = payload[3];
        if (known > kMaxKnown) {
            return std::nullopt;
        }
        return kSearchRequestFixed + known * kMacSize;
    }
    case Opcode::GetConfigReply:
        if (payload.empty()) {
            return std::nullopt;
        }
        return payload[0] == kStatusOk ? kGetConfigReplyOkSize : 1;
    case Opcode::SetConfigRequest:
        return kSetConfigRequestSize;
    case Opcode::SearchReply:
        return kSearchReplySize;
    case Opcode::GetConfigRequest:
    case Opcode::ResetRequest:
    case Opcode::SetConfigReply:
    case Opcode::ResetReply:
        return 1; // the attempt, or the status
    }
    return std::nullopt;
}

DecodeResult<DecodedRequest> decodeRequest(std::span<const std::uint8_t> datagram) {
    auto f = openFrame(datagram, true);
    if (!f) {
        return f.error();
    }
    if (!payloadSizeFits(f->opcode, f->payload)) {
        return DecodeError::BadPayload;
    }
    auto m = decodeRequestPayload(f->opcode, f->payload);
    if (!m) {
        return DecodeError::BadPayload;
    }
    return DecodedRequest{f->header, std::move(*m)};
}

DecodeResult<DecodedReply> decodeReply(std::span<const std::uint8_t> datagram) {
    auto f = openFrame(datagram, false);
    if (!f) {
        return f.error();
    }
    if (!payloadSizeFits(f->opcode, f->payload)) {
        return DecodeError::BadPayload;
    }
    auto m = decodeReplyPayload(f->header, f->opcode, f->payload);
    if (!m) {
        return DecodeError::BadPayload;
    }
    return DecodedReply{f->header, std::move(*m)};
}

std::uint32_t crc32(std::span<const std::uint8_t> bytes) {
    const auto& t = crcTable();
    std::uint32_t c = 0xFFFFFFFFU;
    for (std::uint8_t b : bytes) {
        c = t[(c ^ b) & 0xFFU] ^ (c >> 8);
    }
    return c ^ 0xFFFFFFFFU;
}

std::optional<std::vector<std::uint8_t>> fromHex(std::string_view text) {
    std::vector<std::uint8_t> out;
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            ++i;
            continue;
        }
        // Two digits together: a byte split by blanks, or a lone digit at the
        // end, is refused.
        unsigned value = 0;
        if (readDigits(text.substr(0, std::min(text.size(), i + 2)), i, value, 16) != 2) {
            return std::nullopt;
        }
        out.push_back(static_cast<std::uint8_t>(value));
        i += 2;
    }
    return out;
}

std::string toHex(std::span<const std::uint8_t> bytes, bool spaced) {
    static const char digits[] = "0123456789abcdef";
    std::string s;
    s.reserve(bytes.size() * 3);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (spaced && i != 0) {
            s.push_back(' ');
        }
        s.push_back(digits[bytes[i] >> 4]);
        s.push_back(digits[bytes[i] & 0x0F]);
    }
    return s;
}

std::optional<Ipv4> parseIpv4(std::string_view text) {
    Ipv4 ip{};
    std::size_t group = 0;
    std::size_t i = 0;
    while (true) {
        unsigned value = 0;
        const std::size_t digits = readDigits(text, i, value, 10);
        if (digits == 0 || digits > 3 || value > 255) {
            return std::nullopt;
        }
        i += digits;
        ip[group++] = static_cast<std::uint8_t>(value);
        if (group == 4) {
            break;
        }
        if (i >= text.size() || text[i] != '.') {
            return std::nullopt;
        }
        ++i;
    }
    if (i != text.size()) {
        return std::nullopt;
    }
    return ip;
}

std::string formatIpv4(const Ipv4& ip) {
    return std::to_string(ip[0]) + "." + std::to_string(ip[1]) + "." + std::to_string(ip[2]) + "." +
           std::to_string(ip[3]);
}

std::optional<Mac> parseMac(std::string_view text) {
    Mac mac{};
    if (text.size() == 12 && text.find_first_of("-:") == std::string_view::npos) {
        for (std::size_t i = 0; i < 6; ++i) {
            unsigned value = 0;
            if (readDigits(text.substr(0, 2 * i + 2), 2 * i, value, 16) != 2) {
                return std::nullopt;
            }
            mac[i] = static_cast<std::uint8_t>(value);
        }
        return mac;
    }
    std::size_t i = 0;
    for (std::size_t group = 0; group < 6; ++group) {
        if (group > 0) {
            if (i >= text.size() || (text[i] != '-' && text[i] != ':')) {
                return std::nullopt;
            }
            ++i;
        }
        unsigned value = 0;
        const std::size_t digits = readDigits(text, i, value, 16);
        if (digits == 0 || digits > 2) {
            return std::nullopt;
        }
        i += digits;
        mac[group] = static_cast<std::uint8_t>(value);
    }
    if (i != text.size()) {
        return std::nullopt;
    }
    return mac;
}

std::string formatMac(const Mac& mac) {
    static const char digits[] = "0123456789ABCDEF";
    std::string s;
    for (std::size_t i = 0; i < mac.size(); ++i) {
        if (i != 0) {
            s.push_back('-');
        }
        s.push_back(digits[mac[i] >> 4]);
        s.push_back(digits[mac[i] & 0x0F]);
    }
    return s;
}

bool isKnownOpcode(std::uint8_t v) {
    switch (v) {
    case 0x01:
    case 0x02:
    case 0x03:
    case 0x04:
    case 0x81:
    case 0x82:
    case 0x83:
    case 0x84:
        return true;
    default:
        return false;
    }
}

std::optional<RawHeader> peekHeader(std::span<const std::uint8_t> d) {
    if (d.size() < kHeaderSize) {
        return std::nullopt;
    }
    RawHeader raw;
    raw.opcode = d[kOpcodeOffset];
    raw.header.txid = le::loadU32(d, kTxidOffset);
    std::copy_n(d.begin() + kTargetOffset, kMacSize, raw.header.target.begin());
    std::copy_n(d.begin() + kSenderOffset, kMacSize, raw.header.sender.begin());
    return raw;
}

} // namespace orbisk::protocol
