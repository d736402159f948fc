// ANSI text on Windows: the system code page (CP_ACP), or a fixed one.
#ifdef _WIN32

#include "ansi_text.h"
#include "utf.h"

#include <windows.h>

namespace quillon {

namespace {

constexpr UINT kCodePage936 = 936;
constexpr UINT kCodePageGb18030 = 54936;

// Appends the UTF-8 form of `count` ANSI bytes that make one character, or
// returns false when the code page does not define them.
bool convertCharacter(UINT codePage, const std::uint8_t* bytes, int count, std::string& out) {
    wchar_t wide[4];
    const int n = MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS,
                                      reinterpret_cast<const char*>(bytes), count, wide, 4);
    if (n <= 0) {
        return false;
    }
    out += utf::utf16ToUtf8(
        std::u16string_view(reinterpret_cast<const char16_t*>(wide), static_cast<std::size_t>(n)));
    return true;
}

class CodePageCodec final : public AnsiCodec {
  public:
    using AnsiCodec::fromAnsi;

    explicit CodePageCodec(UINT codePage) : codePage_(codePage) {}

    unsigned codePage() const override { return effectiveCodePage(); }

    Result<std::string> toAnsi(std::string_view utf8) const override {
        const auto wide16 = utf::utf8ToUtf16(utf8);
        if (!wide16) {
            return refuse(Refusal::InvalidUtf8);
        }
        if (wide16->empty()) {
            return std::string();
        }
        const UINT cp = effectiveCodePage();
        if (cp == CP_UTF8) {
            return std::string(utf8); // valid UTF-8 is its own ANSI form here
        }
        const auto* wide = reinterpret_cast<const wchar_t*>(wide16->data());
        const int wideLength = static_cast<int>(wide16->size());
        // GB18030 reaches every character; it accepts neither flag below.
        const bool exhaustive = cp == kCodePageGb18030;
        const DWORD flags = exhaustive ? 0 : WC_NO_BEST_FIT_CHARS;
        BOOL usedDefault = FALSE;
        BOOL* usedDefaultPtr = exhaustive ? nullptr : &usedDefault;
        const int size =
            WideCharToMultiByte(cp, flags, wide, wideLength, nullptr, 0, nullptr, usedDefaultPtr);
        if (size <= 0 || usedDefault) {
            return refuse(Refusal::NotRepresentable);
        }
        std::string out(static_cast<std::size_t>(size), '\0');
        usedDefault = FALSE;
        const int written = WideCharToMultiByte(cp, flags, wide, wideLength, out.data(), size,
                                                nullptr, usedDefaultPtr);
        if (written != size || usedDefault) {
            return refuse(Refusal::NotRepresentable);
        }
        return out;
    }

    std::string fromAnsi(std::span<const std::uint8_t> ansi) const override {
        const UINT cp = effectiveCodePage();
        if (cp == CP_UTF8) {
            return utf::sanitizeUtf8(
                std::string_view(reinterpret_cast<const char*>(ansi.data()), ansi.size()));
        }
        // Character by character, so that one undefined byte or a character
        // cut off at the end of the field shows as U+FFFD instead of being
        // dropped or failing the whole text.
        std::string out;
        std::size_t i = 0;
        while (i < ansi.size()) {
            if (IsDBCSLeadByteEx(cp, ansi[i])) {
                if (i + 1 < ansi.size() && convertCharacter(cp, &ansi[i], 2, out)) {
                    i += 2;
                    continue;
                }
            } else if (convertCharacter(cp, &ansi[i], 1, out)) {
                ++i;
                continue;
            }
            utf::appendUtf8(out, utf::kReplacement);
            ++i;
        }
        return out;
    }

  private:
    UINT effectiveCodePage() const { return codePage_ == CP_ACP ? GetACP() : codePage_; }

    UINT codePage_;
};

} // namespace

Status checkSystemAnsiCodec() {
    // The system's own code page is always there.
    return {};
}

const AnsiCodec& systemAnsiCodec() {
    static const CodePageCodec codec(CP_ACP);
    return codec;
}

std::unique_ptr<AnsiCodec> makeCp936Codec() {
    return std::make_unique<CodePageCodec>(kCodePage936);
}

std::unique_ptr<AnsiCodec> makeCodePageCodec(unsigned codePage) {
    // CP_ACP and its kin (1 to 3) name no table of their own; UTF-16, UTF-32
    // and UTF-7 are no byte-per-character texts of a module's field.
    const bool notAnsi = codePage <= 3 || codePage == 1200 || codePage == 1201 ||
                         codePage == 12000 || codePage == 12001 || codePage == 65000;
    if (notAnsi || IsValidCodePage(codePage) == 0) {
        return nullptr;
    }
    return std::make_unique<CodePageCodec>(codePage);
}

} // namespace quillon

#endif // _WIN32
