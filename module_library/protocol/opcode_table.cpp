// The opcode table of the protocol: which opcodes exist, which reply answers
// which request, their names in logs and traces, and the payload size each
// one carries (the one place the decoder takes sizes from); with the names of
// the decoder's refusals.
#include "orbisk/protocol.h"

namespace orbisk::protocol {

// Returns string literals, so the pointer stays valid for the whole run and nobody frees it. The
// switch has no default, which lets a compiler warn when an enumerator is added without a text.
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
    // Reached only by a value cast from outside the enumerators.
    return "?";
}

// Maps by position in the Request variant, so the cases must follow the order of its alternatives;
// reordering them would still compile but send the wrong opcode.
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

// Same positional rule for Reply: a SetConfigReply has index 2 and gives 0x83.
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

// A reply opcode is its request's with the top bit set: 0x02 (get-config) gives 0x82. A reply
// opcode passed in comes back unchanged.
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
        return kSearchRequestFixed + known * kHardwareAddressSize;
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

// Must list the same values as Opcode: the decoder casts a received byte to Opcode only after this
// accepts it. The top bit alone is not enough, so 0x85 is refused.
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

} // namespace orbisk::protocol
