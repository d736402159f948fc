// The datagram codec: the documented examples in both directions, one row per
// kind of malformed datagram, one row per kind of reply that does not answer
// the request, and the small text parsers.
#include "client.h"
#include "transport.h"
#include "vectors.h"

#include <cstring>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <random>
#include <regex>
#include <set>
#include <sstream>

namespace orbisk::test {
namespace {

std::map<std::string, std::string> documentVectors() {
    std::ifstream f(ORBISK_PROTOCOL_MD);
    std::ostringstream s;
    s << f.rdbuf();
    const std::string text = s.str();
    std::map<std::string, std::string> out;
    const std::regex block("```hex ([a-z0-9-]+)\\n([^`]*)```");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), block);
         it != std::sregex_iterator(); ++it) {
        out[(*it)[1].str()] = (*it)[2].str();
    }
    return out;
}

std::vector<std::uint8_t> bytesOf(const std::string& hex) {
    auto b = fromHex(hex);
    EXPECT_TRUE(b.has_value()) << hex;
    return b.value_or(std::vector<std::uint8_t>{});
}

TEST(CodecVectors, DocumentAndTableNameTheSameExamples) {
    const auto doc = documentVectors();
    ASSERT_FALSE(doc.empty()) << "no examples found in " << ORBISK_PROTOCOL_MD;
    std::set<std::string> table;
    for (const auto& v : protocolVectors()) {
        table.insert(v.name);
        EXPECT_TRUE(doc.count(v.name)) << v.name << " is missing from PROTOCOL.md";
    }
    for (const auto& [name, hex] : doc) {
        EXPECT_TRUE(table.count(name)) << name << " in PROTOCOL.md has no row in vectors.h";
    }
}

TEST(CodecVectors, EncodingGivesTheDocumentedBytes) {
    const auto doc = documentVectors();
    for (const auto& v : protocolVectors()) {
        const auto it = doc.find(v.name);
        if (it == doc.end()) {
            continue; // reported by the test above
        }
        const auto encoded = encodeVector(v);
        EXPECT_EQ(toHex(encoded), toHex(bytesOf(it->second)))
            << v.name << " should read in PROTOCOL.md:\n```hex " << v.name << "\n"
            << docHex(encoded) << "```";
    }
}

TEST(CodecVectors, DecodingTheDocumentedBytesGivesTheValues) {
    const auto doc = documentVectors();
    for (const auto& v : protocolVectors()) {
        const auto it = doc.find(v.name);
        if (it == doc.end()) {
            continue;
        }
        const auto bytes = bytesOf(it->second);
        SCOPED_TRACE(v.name);
        if (const auto* req = std::get_if<Request>(&v.message)) {
            const auto d = decodeRequest(bytes);
            ASSERT_TRUE(d.ok()) << to_string(d.error());
            EXPECT_EQ(d->header, v.header);
            EXPECT_EQ(d->message, *req);
            // What a module accepts, the library does not, and the reverse.
            EXPECT_EQ(decodeReply(bytes).error(), DecodeError::WrongDirection);
        } else {
            const auto d = decodeReply(bytes);
            ASSERT_TRUE(d.ok()) << to_string(d.error());
            EXPECT_EQ(d->header, v.header);
            EXPECT_EQ(d->message, std::get<Reply>(v.message));
            EXPECT_EQ(decodeRequest(bytes).error(), DecodeError::WrongDirection);
        }
    }
}

TEST(CodecVectors, CrcIsTheIeeeCrc32) {
    const std::string check = "123456789";
    EXPECT_EQ(crc32(std::span(reinterpret_cast<const std::uint8_t*>(check.data()), check.size())),
              0xCBF43926U);
}

// Rewrites length and CRC after a change, so that a row reaches the check it
// is about rather than stopping at the CRC.
std::vector<std::uint8_t> reframe(std::vector<std::uint8_t> d, std::size_t payloadLen) {
    d.resize(kHeaderSize + payloadLen);
    d[22] = static_cast<std::uint8_t>(payloadLen & 0xFF);
    d[23] = static_cast<std::uint8_t>(payloadLen >> 8);
    const auto c = crc32(d);
    for (int i = 0; i < 4; ++i) {
        d.push_back(static_cast<std::uint8_t>((c >> (8 * i)) & 0xFF));
    }
    return d;
}

std::vector<std::uint8_t> payloadOf(const std::vector<std::uint8_t>& d) {
    return {d.begin() + kHeaderSize, d.end() - kCrcSize};
}

std::vector<std::uint8_t> withPayload(const std::vector<std::uint8_t>& d,
                                      const std::vector<std::uint8_t>& payload) {
    std::vector<std::uint8_t> out(kHeaderSize + payload.size());
    std::copy_n(d.begin(), kHeaderSize, out.begin());
    std::copy(payload.begin(), payload.end(), out.begin() + kHeaderSize);
    return reframe(out, payload.size());
}

const Header kReqHeader{0x01020304, kModuleMac, kAdapterMac};
const Header kRepHeader{0x01020304, kAdapterMac, kModuleMac};

std::vector<std::uint8_t> getReq() {
    return encode(kReqHeader, Request{GetConfigRequest{0}});
}
std::vector<std::uint8_t> getRep() {
    return encode(kRepHeader, Reply{GetConfigReply{kStatusOk, patternBlock(1, 0)}});
}

struct Malformed {
    const char* name;
    bool asRequest; // decoded as a module would (else as the library would)
    std::function<std::vector<std::uint8_t>()> make;
    DecodeError expected;
};

TEST(CodecRejects, EachKindOfMalformedDatagram) {
    const std::vector<Malformed> rows = {
        {"empty", true, [] { return std::vector<std::uint8_t>{}; }, DecodeError::TooShort},
        {"header without CRC", true,
         [] {
             auto d = getReq();
             d.resize(kHeaderSize + 3);
             return d;
         },
         DecodeError::TooShort},
        {"longer than any datagram", false,
         [] { return std::vector<std::uint8_t>(kMaxDatagram + 1, 0x4F); }, DecodeError::TooLong},
        {"64 KiB of zeros", false, [] { return std::vector<std::uint8_t>(65536, 0); },
         DecodeError::TooLong},
        {"bad magic", true,
         [] {
             auto d = getReq();
             d[0] = 'X';
             return reframe(d, 1);
         },
         DecodeError::BadMagic},
        {"version 2", true,
         [] {
             auto d = getReq();
             d[4] = 2;
             return reframe(d, 1);
         },
         DecodeError::BadVersion},
        {"length field too large", true,
         [] {
             auto d = getReq();
             d[22] = 2;
             return d;
         },
         DecodeError::BadLength},
        {"length field 65535", false,
         [] {
             auto d = getRep();
             d[22] = 0xFF;
             d[23] = 0xFF;
             return d;
         },
         DecodeError::BadLength},
        {"length field too small", false,
         [] {
             auto d = getRep();
             d[22] = 0;
             return d;
         },
         DecodeError::BadLength},
        {"trailing byte", true,
         [] {
             auto d = getReq();
             d.push_back(0);
             return d;
         },
         DecodeError::BadLength},
        {"CRC changed", true,
         [] {
             auto d = getReq();
             d.back() ^= 0x01;
             return d;
         },
         DecodeError::BadCrc},
        {"payload changed", false,
         [] {
             auto d = getRep();
             d[100] ^= 0x40;
             return d;
         },
         DecodeError::BadCrc},
        {"transaction id changed", false,
         [] {
             auto d = getRep();
             d[6] ^= 0x01;
             return d;
         },
         DecodeError::BadCrc},
        {"unknown request opcode", true,
         [] {
             auto d = getReq();
             d[5] = 0x05;
             return reframe(d, 1);
         },
         DecodeError::UnknownOpcode},
        {"unknown reply opcode", false,
         [] {
             auto d = getRep();
             d[5] = 0xFF;
             return reframe(d, 287);
         },
         DecodeError::UnknownOpcode},
        {"reply handed to a module", true, [] { return getRep(); }, DecodeError::WrongDirection},
        {"request handed to the library", false, [] { return getReq(); },
         DecodeError::WrongDirection},
        {"search naming 101 known modules", true,
         [] {
             auto d = encode(kReqHeader, Request{SearchRequest{0, 30, {}}});
             std::vector<std::uint8_t> p(4 + 101 * 6, 0x02);
             p[0] = 0;
             p[1] = 30;
             p[2] = 0;
             p[3] = 101;
             // Too long for any datagram of ours before it is even a payload.
             return withPayload(d, p);
         },
         DecodeError::TooLong},
        {"search count above 100 in a short datagram", true,
         [] {
             auto d = encode(kReqHeader, Request{SearchRequest{0, 30, {}}});
             return withPayload(d, {0, 30, 0, 200});
         },
         DecodeError::BadPayload},
        {"search count larger than the list", true,
         [] {
             auto d = encode(kReqHeader, Request{SearchRequest{0, 30, {kModuleMac}}});
             auto p = payloadOf(d);
             p[3] = 2;
             return withPayload(d, p);
         },
         DecodeError::BadPayload},
        {"search list cut in the middle of an address", true,
         [] {
             auto d = encode(kReqHeader, Request{SearchRequest{0, 30, {kModuleMac}}});
             auto p = payloadOf(d);
             p.pop_back();
             return withPayload(d, p);
         },
         DecodeError::BadPayload},
        {"search request without its fixed part", true,
         [] {
             return withPayload(getReq(), {0, 30});
         },
         DecodeError::BadPayload},
        {"get request with two bytes", true,
         [] {
             return withPayload(getReq(), {0, 0});
         },
         DecodeError::BadPayload},
        {"get request without payload", true, [] { return withPayload(getReq(), {}); },
         DecodeError::BadPayload},
        {"set request one byte short", true,
         [] {
             auto d = encode(kReqHeader, Request{SetConfigRequest{0, kAdapterMac, {}}});
             auto p = payloadOf(d);
             p.pop_back();
             return withPayload(d, p);
         },
         DecodeError::BadPayload},
        {"reset request with a block", true,
         [] {
             auto d = encode(kReqHeader, Request{ResetRequest{0}});
             return withPayload(d, std::vector<std::uint8_t>(287, 0));
         },
         DecodeError::BadPayload},
        {"search reply naming another module inside", false,
         [] {
             auto d = encode(kRepHeader, Reply{SearchReply{{10, 0, 0, 1}, kModuleMac, {}, 1, {}}});
             auto p = payloadOf(d);
             p[4 + 5] ^= 0x01;
             return withPayload(d, p);
         },
         DecodeError::BadPayload},
        {"search reply one byte short", false,
         [] {
             auto d = encode(kRepHeader, Reply{SearchReply{{10, 0, 0, 1}, kModuleMac, {}, 1, {}}});
             auto p = payloadOf(d);
             p.pop_back();
             return withPayload(d, p);
         },
         DecodeError::BadPayload},
        {"accepted get reply without its block", false,
         [] { return withPayload(getRep(), {kStatusOk}); }, DecodeError::BadPayload},
        {"accepted get reply with a short block", false,
         [] { return withPayload(getRep(), std::vector<std::uint8_t>(200, 0)); },
         DecodeError::BadPayload},
        {"refused get reply carrying a block", false,
         [] {
             std::vector<std::uint8_t> p(287, 0);
             p[0] = kStatusRefused;
             return withPayload(getRep(), p);
         },
         DecodeError::BadPayload},
        {"get reply without payload", false, [] { return withPayload(getRep(), {}); },
         DecodeError::BadPayload},
        {"set reply with two bytes", false,
         [] {
             auto d = encode(kRepHeader, Reply{SetConfigReply{kStatusOk}});
             return withPayload(d, {0, 0});
         },
         DecodeError::BadPayload},
        {"reset reply without payload", false,
         [] {
             auto d = encode(kRepHeader, Reply{ResetReply{kStatusOk}});
             return withPayload(d, {});
         },
         DecodeError::BadPayload},
    };
    for (const auto& row : rows) {
        const auto bytes = row.make();
        const DecodeError got =
            row.asRequest ? decodeRequest(bytes).error() : decodeReply(bytes).error();
        const bool ok = row.asRequest ? decodeRequest(bytes).ok() : decodeReply(bytes).ok();
        EXPECT_FALSE(ok) << row.name;
        EXPECT_EQ(to_string(got), std::string(to_string(row.expected))) << row.name;
    }
}

TEST(CodecRejects, EveryTruncationOfEveryExample) {
    // Each prefix of a valid datagram is rejected; under the sanitizers this
    // also shows that no prefix is read past its end.
    for (const auto& v : protocolVectors()) {
        const auto full = encodeVector(v);
        for (std::size_t n = 0; n < full.size(); ++n) {
            std::vector<std::uint8_t> cut(full.begin(), full.begin() + static_cast<long>(n));
            EXPECT_FALSE(decodeRequest(cut).ok()) << v.name << " cut to " << n;
            EXPECT_FALSE(decodeReply(cut).ok()) << v.name << " cut to " << n;
        }
    }
}

TEST(CodecRoundTrip, RandomMessagesSurviveEncodeAndDecode) {
    std::mt19937 rng(7);
    auto byte = [&] { return static_cast<std::uint8_t>(rng() & 0xFF); };
    auto mac = [&] {
        HardwareAddress m;
        for (auto& b : m)
            b = byte();
        return m;
    };
    for (int i = 0; i < 200; ++i) {
        const Header h{static_cast<std::uint32_t>(rng()), mac(), mac()};
        SearchRequest s{byte(), static_cast<std::uint16_t>(rng() & 0xFFFF), {}};
        s.known.resize(rng() % (kMaxKnown + 1));
        for (auto& k : s.known)
            k = mac();
        SetConfigRequest set{byte(), mac(), {}};
        for (auto& b : set.config)
            b = byte();
        for (const Request& r : {Request{s}, Request{set}, Request{GetConfigRequest{byte()}},
                                 Request{ResetRequest{byte()}}}) {
            const auto d = decodeRequest(encode(h, r));
            ASSERT_TRUE(d.ok()) << to_string(d.error());
            EXPECT_EQ(d->header, h);
            EXPECT_EQ(d->message, r);
        }
        GetConfigReply g{kStatusOk, {}};
        for (auto& b : g.config)
            b = byte();
        SearchReply sr{{byte(), byte(), byte(), byte()}, h.sender, {}, byte(), {byte(), 0, 0, 0}};
        for (auto& b : sr.name)
            b = byte();
        for (const Reply& r : {Reply{g}, Reply{sr}, Reply{GetConfigReply{1, {}}},
                               Reply{SetConfigReply{byte()}}, Reply{ResetReply{byte()}}}) {
            const auto d = decodeReply(encode(h, r));
            ASSERT_TRUE(d.ok()) << to_string(d.error());
            EXPECT_EQ(d->message, r);
        }
    }
}

TEST(CodecEncode, KnownListIsCutAtTheLargestCountTheWireCarries) {
    SearchRequest s{0, 30, std::vector<HardwareAddress>(kMaxKnown + 20, kModuleMac)};
    const auto bytes = encode(kReqHeader, Request{s});
    EXPECT_EQ(bytes.size(), kMaxDatagram);
    const auto d = decodeRequest(bytes);
    ASSERT_TRUE(d.ok());
    EXPECT_EQ(std::get<SearchRequest>(d->message).known.size(), kMaxKnown);
}

// The opcode table of the protocol document, written out here by hand: the
// decoder takes every payload size from expected_payload_size.
TEST(CodecSizes, ExpectedPayloadSizePerOpcodeAndStatus) {
    struct Row {
        Opcode op;
        std::vector<std::uint8_t> payload;
        std::optional<std::size_t> size;
    };
    const std::vector<Row> rows = {
        {Opcode::SearchRequest, {0, 0, 0, 0}, 4},
        {Opcode::SearchRequest, {0, 0, 0, 2}, 16},
        {Opcode::SearchRequest, {0, 0, 0, 100}, 604},
        {Opcode::SearchRequest, {0, 0, 0, 101}, std::nullopt},
        {Opcode::SearchRequest, {0, 0, 0}, std::nullopt},
        {Opcode::GetConfigRequest, {}, 1},
        {Opcode::SetConfigRequest, {}, 293},
        {Opcode::ResetRequest, {}, 1},
        {Opcode::SearchReply, {}, 36},
        {Opcode::GetConfigReply, {0}, 287},
        {Opcode::GetConfigReply, {1}, 1},
        {Opcode::GetConfigReply, {7}, 1},
        {Opcode::GetConfigReply, {}, std::nullopt},
        {Opcode::SetConfigReply, {}, 1},
        {Opcode::ResetReply, {}, 1},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(expectedPayloadSize(row.op, row.payload), row.size)
            << opcodeName(row.op) << " " << toHex(row.payload);
    }
}

// --- which replies answer a request ---

struct MatchRow {
    const char* name;
    Opcode sent;
    std::optional<HardwareAddress> module;
    Header replyHeader;
    Reply reply;
    ReplyCheck expected;
};

TEST(ReplyMatching, OneRowPerKindOfMismatch) {
    const Header sent{0xAABBCCDD, kModuleMac, kAdapterMac};
    const Header good{0xAABBCCDD, kAdapterMac, kModuleMac};
    Header otherTx = good;
    otherTx.txid = 0xAABBCCDE;
    Header otherModule = good;
    otherModule.sender = kModuleMac2;
    Header otherTarget = good;
    otherTarget.target[0] ^= 0x02;
    const Reply getOk = GetConfigReply{kStatusOk, {}};
    const Reply searchFrom2 = SearchReply{{10, 0, 0, 2}, kModuleMac2, {}, 1, {}};
    const std::vector<MatchRow> rows = {
        {"the answer", Opcode::GetConfigRequest, kModuleMac, good, getOk, ReplyCheck::Match},
        {"a refusal is still the answer", Opcode::GetConfigRequest, kModuleMac, good,
         Reply{GetConfigReply{kStatusRefused, {}}}, ReplyCheck::Match},
        {"answer to another operation", Opcode::GetConfigRequest, kModuleMac, good,
         Reply{SetConfigReply{kStatusOk}}, ReplyCheck::WrongOpcode},
        {"search reply to a read", Opcode::GetConfigRequest, kModuleMac, otherModule, searchFrom2,
         ReplyCheck::WrongOpcode},
        {"another transaction", Opcode::GetConfigRequest, kModuleMac, otherTx, getOk,
         ReplyCheck::WrongTxid},
        {"another module", Opcode::GetConfigRequest, kModuleMac, otherModule, getOk,
         ReplyCheck::WrongModule},
        {"meant for another requester", Opcode::GetConfigRequest, kModuleMac, otherTarget, getOk,
         ReplyCheck::WrongTarget},
        {"reset ack for a write", Opcode::SetConfigRequest, kModuleMac, good,
         Reply{ResetReply{kStatusOk}}, ReplyCheck::WrongOpcode},
        {"search: any module answers", Opcode::SearchRequest, std::nullopt, otherModule,
         searchFrom2, ReplyCheck::Match},
        {"search: another transaction", Opcode::SearchRequest, std::nullopt,
         Header{0x11111111, kAdapterMac, kModuleMac2}, searchFrom2, ReplyCheck::WrongTxid},
        {"search: meant for another requester", Opcode::SearchRequest, std::nullopt,
         Header{0xAABBCCDD, kModuleMac, kModuleMac2}, searchFrom2, ReplyCheck::WrongTarget},
    };
    for (const auto& row : rows) {
        const DecodedReply r{row.replyHeader, row.reply};
        EXPECT_EQ(checkReply(sent, row.sent, row.module, r), row.expected) << row.name;
    }
}

// --- text helpers ---

TEST(TextParsing, Ipv4) {
    const std::vector<std::pair<std::string, std::optional<Ipv4>>> rows = {
        {"192.168.1.7", Ipv4{192, 168, 1, 7}},
        {"0.0.0.0", Ipv4{0, 0, 0, 0}},
        {"255.255.255.255", Ipv4{255, 255, 255, 255}},
        {"192.168.001.005", Ipv4{192, 168, 1, 5}}, // masked-box form
        {"010.0.0.8", Ipv4{10, 0, 0, 8}},          // decimal, not octal
        {"256.1.1.1", std::nullopt},
        {"1.2.3", std::nullopt},
        {"1.2.3.4.5", std::nullopt},
        {"1..2.3", std::nullopt},
        {"1.2.3.", std::nullopt},
        {" 1.2.3.4", std::nullopt},
        {"1.2.3.4 ", std::nullopt},
        {"0001.2.3.4", std::nullopt},
        {"1.2.3.99999999999999999999", std::nullopt},
        {"+1.2.3.4", std::nullopt},
        {"1.-2.3.4", std::nullopt},
        {"a.b.c.d", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [text, want] : rows) {
        EXPECT_EQ(parseIpv4(text), want) << '"' << text << '"';
    }
    EXPECT_EQ(formatIpv4({10, 77, 0, 1}), "10.77.0.1");
}

TEST(TextParsing, HardwareAddress) {
    const HardwareAddress m{0x00, 0x0A, 0x35, 0x01, 0x02, 0xFF};
    EXPECT_EQ(parseMac("00-0A-35-01-02-FF"), m);
    EXPECT_EQ(parseMac("0-A-35-1-2-FF"), m); // the device list's form
    EXPECT_EQ(parseMac("00:0a:35:01:02:ff"), m);
    EXPECT_EQ(parseMac("000A350102FF"), m);
    EXPECT_EQ(formatMac(m), "00-0A-35-01-02-FF");
    for (const char* bad :
         {"", "00-0A-35-01-02", "00-0A-35-01-02-FF-00", "000-A-35-1-2-FF", "00-0A-35-01-02-FG",
          "00-0A-35--02-FF", "000A350102F", "+0-0A-35-01-02-FF", "00-0A-35-01-02-0x",
          "0x0A35010203", "000A350102F ", "00-0A-35-01-02-0FF"}) {
        EXPECT_FALSE(parseMac(bad).has_value()) << bad;
    }
}

TEST(TextParsing, Hex) {
    EXPECT_EQ(fromHex("4f 52\n42 4B"), (std::vector<std::uint8_t>{0x4F, 0x52, 0x42, 0x4B}));
    EXPECT_EQ(fromHex(""), std::vector<std::uint8_t>{});
    EXPECT_FALSE(fromHex("4").has_value());
    EXPECT_FALSE(fromHex("4 f").has_value());
    EXPECT_FALSE(fromHex("zz").has_value());
    EXPECT_EQ(fromHex("\r\n4f\t52 "), (std::vector<std::uint8_t>{0x4F, 0x52}));
    for (const char* bad : {"4f5", "-1", "+1", "0x12", "4f 5 2", "4\n", "4fz"}) {
        EXPECT_FALSE(fromHex(bad).has_value()) << bad;
    }
    EXPECT_EQ(toHex(std::vector<std::uint8_t>{0x00, 0xAB}), "00ab");
    EXPECT_EQ(toHex(std::vector<std::uint8_t>{0x00, 0xAB}, true), "00 ab");
}

TEST(TextParsing, AdapterAddressField) {
    auto field = [](const std::string& s) {
        std::array<unsigned char, 16> f{};
        std::memcpy(f.data(), s.data(), std::min<std::size_t>(16, s.size()));
        return f;
    };
    const std::vector<std::pair<std::array<unsigned char, 16>, std::optional<Ipv4>>> rows = {
        {field("192.168.77.1    "), Ipv4{192, 168, 77, 1}},
        {field("127.0.0.1       "), Ipv4{127, 0, 0, 1}},
        {field("255.255.255.255 "), Ipv4{255, 255, 255, 255}},
        {field("10.0.0.1"), Ipv4{10, 0, 0, 1}}, // zero padding tolerated
        {field("192.168.100.200\0"), Ipv4{192, 168, 100, 200}},
        {field(""), std::nullopt}, // no adapter chosen
        {field("                "), std::nullopt},
        {field("10.0.0.1 x      "), std::nullopt}, // junk after the text
        {field(" 10.0.0.1       "), std::nullopt},
        {field("10.0.0.256      "), std::nullopt},
        {field("fe80::1         "), std::nullopt},
        {field("1234567890123456"), std::nullopt},
    };
    for (const auto& [f, want] : rows) {
        EXPECT_EQ(parseAdapterAddress(f.data()), want)
            << std::string(reinterpret_cast<const char*>(f.data()), 16);
    }
    EXPECT_FALSE(parseAdapterAddress(nullptr).has_value());
}

TEST(TextParsing, DirectedBroadcast) {
    LocalAdapter a;
    a.ip = {192, 168, 77, 1};
    a.mask = {255, 255, 255, 0};
    EXPECT_EQ(directedBroadcast(a), (Ipv4{192, 168, 77, 255}));
    a.ip = {127, 0, 0, 1};
    a.mask = {255, 0, 0, 0};
    EXPECT_EQ(directedBroadcast(a), (Ipv4{127, 255, 255, 255}));
    a.ip = {10, 1, 2, 3};
    a.mask = {255, 255, 255, 255}; // host route: no broadcast
    EXPECT_FALSE(directedBroadcast(a).has_value());
    a.mask = {0, 0, 0, 0}; // would be the limited broadcast, sent anyway
    EXPECT_FALSE(directedBroadcast(a).has_value());
}

} // namespace
} // namespace orbisk::test
