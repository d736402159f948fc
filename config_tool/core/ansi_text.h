// Conversion between the UTF-8 text that the window works with and the 8-bit
// "ANSI" text of the module's fields, the device names in a search table and
// the adapter records.
//
// Both directions are strict about loss:
// - toAnsi() refuses a text that the code page cannot represent (and a text
//   that is not valid UTF-8); nothing is replaced by '?' or a look-alike.
// - fromAnsi() never drops bytes: a byte sequence the code page does not
//   define, or a field that ends inside a multi-byte character, shows as
//   U+FFFD (one per offending byte).
//
// On Windows the system code page (CP_ACP) is used. Elsewhere the code page
// is 936 (GBK as Windows defines it, including 0x80 = "€"), the code page of
// the Chinese Windows systems that write the module names. A codec for a
// named code page (makeCodePageCodec) reads and writes the bytes that a
// Windows system with that code page would, whatever the running system's:
// a file or a plan made on another computer keeps its own texts.
#pragma once

#include "result.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace quillon {

class AnsiCodec {
  public:
    virtual ~AnsiCodec() = default;

    // UTF-8 text -> ANSI bytes (no terminating zero). Fails, with an Error
    // whose `field` is empty, when the text holds a character that the code
    // page cannot represent or is not valid UTF-8. An empty text gives an
    // empty string.
    virtual Result<std::string> toAnsi(std::string_view utf8) const = 0;

    // ANSI bytes -> UTF-8 text, converting every byte given (zero bytes
    // included: callers cut a field at its first zero byte first).
    virtual std::string fromAnsi(std::span<const std::uint8_t> ansi) const = 0;

    // The Windows code page number of the bytes this codec reads and writes
    // (936, 1252, 65001 for UTF-8); for the system's codec, the system's.
    virtual unsigned codePage() const = 0;

    // Convenience overload for ANSI bytes held in a std::string.
    std::string fromAnsi(std::string_view ansi) const {
        return fromAnsi(std::span<const std::uint8_t>(
            reinterpret_cast<const std::uint8_t*>(ansi.data()), ansi.size()));
    }
};

// The codec of the running system (see above). Lives for the whole program;
// safe to use from any thread.
const AnsiCodec& systemAnsiCodec();

// A codec fixed to code page 936, whatever the system uses; for tests and for
// tools that must produce the bytes that a Chinese Windows system would.
std::unique_ptr<AnsiCodec> makeCp936Codec();

// A codec for the Windows code page `codePage`, or nullptr when this computer
// cannot convert it. Windows: MultiByteToWideChar/WideCharToMultiByte with
// that code page. Elsewhere iconv with the charset of the same table: 936
// "CP936" (GBK), 54936 "GB18030", 65001 "UTF-8", 20127 "ASCII", any other n
// "CP<n>" (1252 "CP1252", 950 "CP950", ...).
std::unique_ptr<AnsiCodec> makeCodePageCodec(unsigned codePage);

// Whether the running system can convert its ANSI text at all. Windows
// always can (its own code page). Elsewhere code page 936 comes from the C
// library's converters (iconv), which a minimal system may lack; the codec
// would then carry only ASCII and show every Chinese name as U+FFFD. The
// program checks this at start and, on an error, shows its text and ends.
Status checkSystemAnsiCodec();

#ifndef _WIN32
// The same check for the iconv converter named `codePage` ("CP936" for the
// system's): both directions, from and to UTF-8, must open.
Status checkCodePageConverter(const char* codePage);
#endif

} // namespace quillon
