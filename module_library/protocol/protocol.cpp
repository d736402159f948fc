// The datagram codec: frames (header, payload length, CRC-32) and each
// message's payload, encoded into bytes and decoded back with every read
// bounds-checked. The opcode table is opcode_table.cpp, the texts of
// addresses and bytes protocol_text.cpp.
#include "orbisk/protocol.h"

#include "quillon/le_bytes.h"

#include <algorithm>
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
    // Copies the part that still fits, so n_ never exceeds the buffer size and the subtraction
    // cannot wrap.
    template <std::size_t N> void bytes(const std::array<std::uint8_t, N>& a) {
        const std::size_t k = std::min(N, buf_.size() - n_);
        std::memcpy(buf_.data() + n_, a.data(), k);
        n_ += k;
    }
    // Overwrites bytes already written and leaves n_ alone, so the frame does not grow.
    void patch16(std::size_t at, std::uint16_t v) { le::storeU16(buf_, at, v); }
    std::size_t size() const { return n_; }
    // A view into buf_, valid only while this Writer lives; finishFrame copies the bytes out
    // before returning.
    std::span<const std::uint8_t> written() const { return std::span(buf_).first(n_); }

  private:
    // Left uninitialized on purpose of no reader: only the first n_ bytes are ever handed out.
    std::array<std::uint8_t, kMaxDatagram> buf_;
    std::size_t n_ = 0;
};

// Bounds-checked reader over a span: every read checks what is left, so a
// decoder built on it cannot step past the datagram.
class Reader {
  public:
    explicit Reader(std::span<const std::uint8_t> s) : s_(s) {}
    // pos_ moves only after a successful check, so it never passes the end and this cannot wrap.
    std::size_t left() const { return s_.size() - pos_; }
    // A failed read leaves both the output and the position unchanged; the wider reads below
    // behave the same way.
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
    // The array's type fixes how much is read: all N bytes or none.
    template <std::size_t N> bool bytes(std::array<std::uint8_t, N>& a) {
        if (left() < N) {
            return false;
        }
        std::copy_n(s_.begin() + static_cast<std::ptrdiff_t>(pos_), N, a.begin());
        pos_ += N;
        return true;
    }

  private:
    // Not owned: the datagram's bytes must outlive the Reader.
    std::span<const std::uint8_t> s_;
    std::size_t pos_ = 0;
};

// Writes the header with a zero payload length; `finish` fills it in and
// appends the CRC once the payload is written behind it.
void startFrame(Writer& w, const Header& h, Opcode op) {
    // The order of these writes is the wire layout and must agree with the k...Offset constants,
    // which the decoder reads by. Together they fill exactly kHeaderSize bytes.
    w.bytes(kMagic);
    w.u8(kVersion);
    w.u8(static_cast<std::uint8_t>(op));
    w.u32(h.txid);
    w.bytes(h.target);
    w.bytes(h.sender);
    w.u16(0);
}

// Needs startFrame and the payload written first, since the payload length is whatever lies beyond
// the header. A reset request has 25 bytes here, so its length is 1 and the finished datagram has
// 29.
std::vector<std::uint8_t> finishFrame(Writer& w) {
    const std::size_t len = w.size() - kHeaderSize;
    w.patch16(kLengthOffset, static_cast<std::uint16_t>(len));
    // The length must be patched before this, because the CRC covers it. The CRC is computed
    // before u32 appends it, so it does not cover itself.
    w.u32(crc32(w.written()));
    // Taken again because the earlier view ended before the CRC.
    const auto out = w.written();
    return {out.begin(), out.end()};
}

// Visitor that appends a message's fields in wire order. encode writes the header into the same
// Writer first, so each payload lands directly behind it.
struct PayloadEncoder {
    Writer w;
    void operator()(const SearchRequest& m) {
        // The count is one byte on the wire; callers never hold more than
        // kMaxKnown, and a longer list is cut rather than wrapped.
        const std::size_t n = std::min(m.known.size(), kMaxKnown);
        w.u8(m.attempt);
        w.u16(m.spreadMs);
        // Must stay at payload offset 3, where expectedPayloadSize looks for it.
        w.u8(static_cast<std::uint8_t>(n));
        for (std::size_t i = 0; i < n; ++i) {
            w.bytes(m.known[i]);
        }
    }
    // 4 + 6 + 21 + 1 + 4 bytes make kSearchReplySize; a field added here must also change that
    // constant and decodeReplyPayload.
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
        // On a refusal the block is left out even if the caller filled it, matching the one-byte
        // size the decoder expects.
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

// The header is copied, but the payload still points into the caller's datagram, so a Frame must
// not outlive it.
struct Frame {
    Header header;
    Opcode opcode{};
    std::span<const std::uint8_t> payload;
};

// Checks everything that does not depend on the opcode's payload.
DecodeResult<Frame> openFrame(std::span<const std::uint8_t> d, bool wantRequest) {
    // Comes first because the reads at fixed offsets below rely on at least 28 bytes being
    // present.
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
    // Exact equality refuses trailing bytes as well as truncation, and keeps the CRC position
    // computed from len inside the datagram.
    if (kHeaderSize + len + kCrcSize != d.size()) {
        return DecodeError::BadLength;
    }
    const auto covered = d.first(kHeaderSize + len);
    if (crc32(covered) != le::loadU32(d, kHeaderSize + len)) {
        return DecodeError::BadCrc;
    }
    // Checked before the direction, which looks only at the top bit: 0x05 would otherwise pass as
    // a request.
    if (!isKnownOpcode(d[kOpcodeOffset])) {
        return DecodeError::UnknownOpcode;
    }
    Frame f;
    f.opcode = static_cast<Opcode>(d[kOpcodeOffset]);
    if (isRequest(f.opcode) != wantRequest) {
        return DecodeError::WrongDirection;
    }
    // Cannot be empty here, as the size check above already guarantees a whole header.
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
        // The || chain reads left to right and stops at the first failure, so its order is the
        // wire order.
        if (!r.u8(m.attempt) || !r.u16(m.spreadMs) || !r.u8(count)) {
            return std::nullopt;
        }
        // The size check has already limited count to kMaxKnown and matched it to the bytes
        // present, so this allocates for at most 100 addresses.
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

// Takes the header too, because a search reply repeats the sender's address in its payload and the
// two are compared.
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
        // With any other status the block stays all zero and the reply still decodes, so the
        // caller must look at the status before using the block.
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

// False both when no size can be given and when it differs. An exact match means no payload byte
// goes unread, so a decoded datagram can encode back to the same bytes.
bool payloadSizeFits(Opcode op, std::span<const std::uint8_t> p) {
    const auto want = expectedPayloadSize(op, p);
    return want && *want == p.size();
}

// Built on the first call and then shared; the language makes initialization of a local static
// thread-safe.
const std::array<std::uint32_t, 256>& crcTable() {
    static const auto table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t c = i;
            for (int k = 0; k < 8; ++k) {
                // One step per bit, lowest first, as the reflected CRC needs. For i = 128, seven
                // plain shifts bring c to 1 and the eighth step leaves 0xEDB88320 in t[128].
                c = (c & 1U) ? 0xEDB88320U ^ (c >> 1) : c >> 1;
            }
            t[i] = c;
        }
        return t;
    }();
    return table;
}

} // namespace

// The opcode comes from the message itself, so frame and payload cannot disagree. The visitor is
// passed as an lvalue, so the payload goes into the Writer that already holds the header.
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

// Checks the frame, then the payload size, then reads the fields; the later steps rely on the
// earlier ones. The result holds copies, so the receive buffer can be reused afterwards.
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

// Same steps as decodeRequest with the direction reversed. BadPayload here can also mean that a
// search reply's two addresses differ.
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

// Starts from all ones and inverts at the end, so empty input gives 0. Each byte is combined with
// the low eight bits of c to pick the table entry.
std::uint32_t crc32(std::span<const std::uint8_t> bytes) {
    const auto& t = crcTable();
    std::uint32_t c = 0xFFFFFFFFU;
    for (std::uint8_t b : bytes) {
        c = t[(c ^ b) & 0xFFU] ^ (c >> 8);
    }
    return c ^ 0xFFFFFFFFU;
}

std::optional<RawHeader> peekHeader(std::span<const std::uint8_t> d) {
    if (d.size() < kHeaderSize) {
        return std::nullopt;
    }
    RawHeader raw;
    raw.opcode = d[kOpcodeOffset];
    raw.header.txid = le::loadU32(d, kTxidOffset);
    std::copy_n(d.begin() + kTargetOffset, kHardwareAddressSize, raw.header.target.begin());
    std::copy_n(d.begin() + kSenderOffset, kHardwareAddressSize, raw.header.sender.begin());
    return raw;
}

} // namespace orbisk::protocol
