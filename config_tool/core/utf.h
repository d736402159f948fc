// UTF-8 and UTF-16 helpers shared by the ANSI codecs of every platform.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quillon::utf {

inline constexpr char32_t kReplacement = 0xFFFD;

// Appends the UTF-8 form of a code point (which must be a scalar value).
void appendUtf8(std::string& out, char32_t codePoint);

// Decodes UTF-8 strictly (no overlongs, no surrogates, nothing above
// U+10FFFF). std::nullopt when the text is not valid UTF-8.
std::optional<std::u32string> decodeUtf8(std::string_view text);

// UTF-16 -> UTF-8; an unpaired surrogate becomes U+FFFD.
std::string utf16ToUtf8(std::u16string_view text);

// UTF-8 -> UTF-16; std::nullopt when the text is not valid UTF-8.
std::optional<std::u16string> utf8ToUtf16(std::string_view text);

// Replaces each byte that does not belong to a valid UTF-8 sequence by U+FFFD.
std::string sanitizeUtf8(std::string_view bytes);

} // namespace quillon::utf
