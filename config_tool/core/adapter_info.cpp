// Reading the adapter-information records and laying them out: the POSIX
// adapter source and the tests write records the window reads as it reads
// the system's own.
#include "adapter_info.h"

#include "field_codec.h"
#include "hardware_address.h"
#include "quillon/le_bytes.h"

#include <algorithm>
#include <cstring>

namespace quillon {

namespace {

// Writes `text` (UTF-8) in ANSI into a field, leaving room for a terminating zero.
Status putText(std::span<std::uint8_t> field, std::string_view text, const AnsiCodec& codec,
               const char* name) {
    auto ansi = codec.toAnsi(text);
    if (!ansi) {
        return ansi.error().about(name);
    }
    const std::string& bytes = ansi.value();
    if (bytes.size() + 1 > field.size()) {
        return refuseBytes(Refusal::TooLong, name, field.size() - 1);
    }
    if (bytes.find('\0') != std::string::npos) {
        return refuse(Refusal::HasNul, name);
    }
    std::memcpy(field.data(), bytes.data(), bytes.size());
    return {};
}

} // namespace

std::uint32_t AdapterRecord::next() const {
    return le::loadU32(bytes, kNextOffset);
}
void AdapterRecord::setNext(std::uint32_t next) {
    le::storeU32(bytes, kNextOffset, next);
}
std::uint32_t AdapterRecord::addressLength() const {
    return le::loadU32(bytes, kAddressLengthOffset);
}

bool gatewayQualifies(std::span<const std::uint8_t, AdapterRecord::kIpTextWidth> gateway) {
    const auto zero = std::find(gateway.begin(), gateway.end(), std::uint8_t{0});
    // Without a zero byte, find returns the end and the distance is 16, which passes. Only the
    // length counts; the text is not parsed as an address.
    return zero - gateway.begin() >= 6;
}

AdapterRecordText decodeAdapterRecord(const AdapterRecord& record, const AnsiCodec& codec) {
    AdapterRecordText info;
    info.description = showText(record.description(), codec);
    info.ipAddress = showText(record.ipAddress(), codec);
    info.gateway = showText(record.gateway(), codec);
    info.hardwareAddress = formatAdapterHardwareAddress(record.address(), record.addressLength());
    info.listed = gatewayQualifies(record.gateway());
    info.ipMask = showText(record.ipMask(), codec);
    return info;
}

std::string adapterItemText(const AdapterRecordText& info) {
    return info.description + "," + info.ipAddress + "," + info.hardwareAddress;
}

AdapterChoice splitAdapterItem(std::string_view item) {
    AdapterChoice choice;
    std::size_t part = 0;
    std::size_t start = 0;
    while (part <= 2) {
        const std::size_t comma = item.find(',', start);
        const std::string_view text = item.substr(
            start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
        if (part == 1) {
            choice.ipText = std::string(text);
        } else if (part == 2) {
            choice.macText = std::string(text);
        }
        if (comma == std::string_view::npos) {
            break;
        }
        start = comma + 1;
        ++part;
    }
    return choice;
}

std::vector<AdapterRecord> walkAdapterChain(std::span<const std::uint8_t> buffer,
                                            std::uint64_t bufferAddress) {
    std::vector<AdapterRecord> records;
    constexpr std::size_t kSize = AdapterRecord::kSize;
    // Also keeps buffer.size() - kSize in the loop below from wrapping.
    if (buffer.size() < kSize) {
        return records;
    }
    const auto base = static_cast<std::uint32_t>(bufferAddress);
    std::size_t offset = 0;
    while (true) {
        AdapterRecord record;
        // Copying the record out lets the result outlive the buffer.
        std::memcpy(record.bytes.data(), buffer.data() + offset, kSize);
        records.push_back(record);
        const std::uint32_t next = record.next();
        if (record32::linkEndsChain(next)) {
            break;
        }
        // Example of the wrap-around: base 0xFFFFFF00 and next 0x00000180 give 0x280, which is
        // 640, the record right after the first. A link to below the buffer wraps to a large
        // offset instead and normally fails the range check.
        const std::uint64_t nextOffset = static_cast<std::uint32_t>(next - base);
        // Forward only, no overlap with the current record, wholly inside.
        if (nextOffset < offset + kSize || nextOffset > buffer.size() - kSize) {
            break;
        }
        offset = static_cast<std::size_t>(nextOffset);
    }
    return records;
}

std::vector<AdapterRecord> walkAdapterChain(std::span<const std::uint8_t> buffer) {
    return walkAdapterChain(buffer, reinterpret_cast<std::uintptr_t>(buffer.data()));
}

std::vector<AdapterRecordText> listedAdapters(std::span<const std::uint8_t> buffer,
                                              std::uint64_t bufferAddress, const AnsiCodec& codec) {
    std::vector<AdapterRecordText> listed;
    for (const AdapterRecord& record : walkAdapterChain(buffer, bufferAddress)) {
        AdapterRecordText info = decodeAdapterRecord(record, codec);
        if (info.listed) {
            listed.push_back(std::move(info));
        }
    }
    return listed;
}

Result<AdapterRecord> encodeAdapterRecord(const AdapterRecordFields& fields,
                                          const AnsiCodec& codec) {
    AdapterRecord record;
    std::span<std::uint8_t, AdapterRecord::kSize> all(record.bytes);
    if (auto s = putText(
            all.subspan(AdapterRecord::kDescriptionOffset, AdapterRecord::kDescriptionWidth),
            fields.description, codec, "网卡描述");
        !s) {
        return s.error();
    }
    if (auto s = putText(all.subspan(AdapterRecord::kIpAddressOffset, AdapterRecord::kIpTextWidth),
                         fields.ipAddress, codec, "网卡IP");
        !s) {
        return s.error();
    }
    if (auto s = putText(all.subspan(AdapterRecord::kGatewayOffset, AdapterRecord::kIpTextWidth),
                         fields.gateway, codec, "网关");
        !s) {
        return s.error();
    }
    if (auto s = putText(all.subspan(AdapterRecord::kIpMaskOffset, AdapterRecord::kIpTextWidth),
                         fields.ipMask, codec, "子网掩码");
        !s) {
        return s.error();
    }
    le::storeU32(record.bytes, AdapterRecord::kAddressLengthOffset, fields.addressLength);
    std::copy(fields.address.begin(), fields.address.end(),
              record.bytes.begin() + AdapterRecord::kAddressOffset);
    return record;
}

bool layOutAdapterChain(std::span<const AdapterRecord> records, std::span<std::uint8_t> buffer,
                        std::uint64_t bufferAddress) {
    constexpr std::size_t kSize = AdapterRecord::kSize;
    // An empty list needs 0 bytes, so it passes, writes nothing and returns true.
    if (buffer.size() < adapterChainSize(records.size())) {
        return false;
    }
    bool linked = true;
    for (std::size_t i = 0; i < records.size(); ++i) {
        // Works on a copy, so the caller's records keep their own Next values.
        AdapterRecord record = records[i];
        std::uint32_t next = 0;
        if (i + 1 < records.size()) {
            const std::uint64_t address = bufferAddress + (i + 1) * kSize;
            next = record32::linkTo(address);
            // Once false, linked stays false for the rest of the loop.
            linked = linked && !record32::addressEndsChain(address);
        }
        // With three records where the third's address ends the chain, record 0 links to record 1,
        // record 1 gets 0, and record 2 is written but unreachable.
        record.setNext(linked ? next : 0);
        std::memcpy(buffer.data() + i * kSize, record.bytes.data(), kSize);
    }
    return linked;
}

bool layOutAdapterChain(std::span<const AdapterRecord> records, std::span<std::uint8_t> buffer) {
    return layOutAdapterChain(records, buffer, reinterpret_cast<std::uintptr_t>(buffer.data()));
}

} // namespace quillon
