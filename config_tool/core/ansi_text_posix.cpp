// ANSI text outside Windows: code page 936 (or a named one) through the C
// library's iconv.
#ifndef _WIN32

#include "ansi_text.h"
#include "utf.h"

#include <cerrno>
#include <iconv.h>
#include <string>
#include <utility>

namespace quillon {

namespace {

// glibc's "CP936" is Windows' code page 936 (GBK plus 0x80 = "€").
constexpr const char* kCodePageName = "CP936";
constexpr unsigned kSystemCodePage = 936;

// iconv's name for the table of a Windows code page.
std::string charsetOf(unsigned codePage) {
    switch (codePage) {
    case 65001:
        return "UTF-8";
    case 54936:
        return "GB18030";
    case 20127:
        return "ASCII";
    default:
        return "CP" + std::to_string(codePage);
    }
}

// One conversion descriptor per call: the codec stays stateless and safe to
// share between threads, and the cost is small next to a window's work.
class IconvHandle {
  public:
    IconvHandle(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~IconvHandle() {
        if (valid()) {
            iconv_close(cd_);
        }
    }
    IconvHandle(const IconvHandle&) = delete;
    IconvHandle& operator=(const IconvHandle&) = delete;

    bool valid() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
    iconv_t get() const { return cd_; }

  private:
    iconv_t cd_;
};

bool isAscii(std::string_view s) {
    for (char c : s) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            return false;
        }
    }
    return true;
}

class IconvCodec final : public AnsiCodec {
  public:
    using AnsiCodec::fromAnsi;

    IconvCodec(std::string charset, unsigned codePage)
        : charset_(std::move(charset)), codePage_(codePage) {}

    unsigned codePage() const override { return codePage_; }

    Result<std::string> toAnsi(std::string_view utf8) const override {
        if (!utf::decodeUtf8(utf8)) {
            return refuse(Refusal::InvalidUtf8);
        }
        IconvHandle cd(charset_.c_str(), "UTF-8");
        if (!cd.valid()) {
            // Without the converter only ASCII, which every ANSI code page
            // shares, can be written faithfully. The program does not get
            // here: it checks for the converter at start
            // (checkSystemAnsiCodec) and ends without it.
            if (isAscii(utf8)) {
                return std::string(utf8);
            }
            return refuse(Refusal::NotRepresentable);
        }
        std::string out(utf8.size() * 2 + 8, '\0'); // GBK needs at most 2 bytes per character
        char* in = const_cast<char*>(utf8.data());
        std::size_t inLeft = utf8.size();
        char* outPtr = out.data();
        std::size_t outLeft = out.size();
        while (inLeft > 0) {
            if (iconv(cd.get(), &in, &inLeft, &outPtr, &outLeft) == static_cast<std::size_t>(-1)) {
                if (errno == E2BIG) {
                    const std::size_t used = static_cast<std::size_t>(outPtr - out.data());
                    out.resize(out.size() * 2);
                    outPtr = out.data() + used;
                    outLeft = out.size() - used;
                    continue;
                }
                return refuse(Refusal::NotRepresentable);
            }
        }
        out.resize(static_cast<std::size_t>(outPtr - out.data()));
        // Several characters can share one code in the table (a "best fit");
        // the module would then show another character than the one typed.
        // Accept only texts that come back unchanged, as Windows does with
        // WC_NO_BEST_FIT_CHARS.
        if (fromAnsi(out) != utf8) {
            return refuse(Refusal::NotRepresentable);
        }
        return out;
    }

    std::string fromAnsi(std::span<const std::uint8_t> ansi) const override {
        std::string out;
        IconvHandle cd("UTF-8", charset_.c_str());
        if (!cd.valid()) {
            for (std::uint8_t b : ansi) {
                if (b < 0x80) {
                    out += static_cast<char>(b);
                } else {
                    utf::appendUtf8(out, utf::kReplacement);
                }
            }
            return out;
        }
        char* in = reinterpret_cast<char*>(const_cast<std::uint8_t*>(ansi.data()));
        std::size_t inLeft = ansi.size();
        std::string chunk(ansi.size() * 4 + 16, '\0');
        while (inLeft > 0) {
            char* outPtr = chunk.data();
            std::size_t outLeft = chunk.size();
            const std::size_t rc = iconv(cd.get(), &in, &inLeft, &outPtr, &outLeft);
            const int err = errno;
            out.append(chunk.data(), static_cast<std::size_t>(outPtr - chunk.data()));
            if (rc != static_cast<std::size_t>(-1)) {
                break;
            }
            if (err == E2BIG) {
                continue;
            }
            // An undefined byte (EILSEQ) or a character cut off at the end of
            // the field (EINVAL): show U+FFFD for the byte and go on with the
            // next, so that no byte disappears unnoticed.
            utf::appendUtf8(out, utf::kReplacement);
            ++in;
            --inLeft;
            iconv(cd.get(), nullptr, nullptr, nullptr, nullptr);
        }
        return out;
    }

  private:
    std::string charset_;
    unsigned codePage_;
};

} // namespace

Status checkCodePageConverter(const char* codePage) {
    const IconvHandle to(codePage, "UTF-8");
    const IconvHandle from("UTF-8", codePage);
    if (!to.valid() || !from.valid()) {
        return refuse(Refusal::NoCodePage);
    }
    return {};
}

Status checkSystemAnsiCodec() {
    return checkCodePageConverter(kCodePageName);
}

const AnsiCodec& systemAnsiCodec() {
    static const IconvCodec codec(kCodePageName, kSystemCodePage);
    return codec;
}

std::unique_ptr<AnsiCodec> makeCp936Codec() {
    return std::make_unique<IconvCodec>(kCodePageName, kSystemCodePage);
}

std::unique_ptr<AnsiCodec> makeCodePageCodec(unsigned codePage) {
    const std::string charset = charsetOf(codePage);
    if (codePage == 0 || !checkCodePageConverter(charset.c_str())) {
        return nullptr;
    }
    return std::make_unique<IconvCodec>(charset, codePage);
}

} // namespace quillon

#endif // !_WIN32
