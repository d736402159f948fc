// The trace's sink (a file or standard error, chosen by ORBISK_TRACE) and its
// lines, one per datagram and per outcome, written whole so that two calls
// at once do not interleave.
#include "trace.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>

#ifdef _WIN32
#include <share.h>

#include <windows.h>
#endif

namespace orbisk {
namespace {

using namespace protocol;

std::string environmentValue(const char* name) {
#ifdef _WIN32
    // The process's own environment block: the C runtime's copy may have
    // been taken before the program set the variable.
    char value[1024];
    const DWORD n = GetEnvironmentVariableA(name, value, sizeof value);
    return n > 0 && n < sizeof value ? std::string(value, n) : std::string();
#else
    const char* value = std::getenv(name);
    return value != nullptr ? std::string(value) : std::string();
#endif
}

// Lines of calls running at the same time are written whole, one at a time.
std::mutex& writeLock() {
    static std::mutex lock;
    return lock;
}

void writeLine(std::FILE* f, std::string_view text) {
    std::lock_guard<std::mutex> guard(writeLock());
    std::fwrite(text.data(), 1, text.size(), f);
    std::fputc('\n', f);
    std::fflush(f);
}

} // namespace

const Trace& noTrace() {
    // An object, not a pointer to a heap copy: a program that unloads the
    // library must not be left holding memory it can no longer reach.
    static const Trace off;
    return off;
}

Trace::Trace(Sink sink, unsigned call)
    : sink_(std::move(sink)), call_(call), start_(std::chrono::steady_clock::now()) {}

Trace Trace::fromEnvironment() {
    const std::string where = environmentValue(kTraceVariable);
    if (where.empty()) {
        return Trace();
    }
    static std::atomic<unsigned> calls{0};
    const unsigned call = ++calls;
    if (where == "stderr") {
        return Trace([](std::string_view text) { writeLine(stderr, text); }, call);
    }
    // Appended to, so that the lines of several calls and processes add up;
    // opened for each call, so that nothing stays open between calls.
#ifdef _WIN32
    // Shared, so that the file can be read while the program runs.
    std::FILE* raw = _fsopen(where.c_str(), "a", _SH_DENYNO);
#else
    std::FILE* raw = std::fopen(where.c_str(), "ae");
#endif
    if (raw == nullptr) {
        const int error = errno;
        std::string text =
            "orbisk: cannot open the trace file " + where + ": " + systemErrorText(error);
        writeLine(stderr, text);
        return Trace();
    }
    std::shared_ptr<std::FILE> file(raw, [](std::FILE* f) { std::fclose(f); });
    return Trace([file](std::string_view text) { writeLine(file.get(), text); }, call);
}

void Trace::line(const char* format, ...) const {
    if (!on()) {
        return;
    }
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start_)
            .count();
    char head[48];
    const int headSize = std::snprintf(head, sizeof head, "orbisk #%u +%.1fms ", call_, ms);
    char body[512];
    va_list args;
    va_start(args, format);
    const int bodySize = std::vsnprintf(body, sizeof body, format, args);
    va_end(args);
    std::string text(head, headSize > 0 ? static_cast<std::size_t>(headSize) : 0);
    if (bodySize > 0) {
        // Cut, never overrun: vsnprintf reports what it would have written.
        text.append(body,
                    std::min<std::size_t>(static_cast<std::size_t>(bodySize), sizeof body - 1));
    }
    sink_(text);
}

void Trace::datagramLine(const char* direction, std::span<const std::uint8_t> datagram,
                         const char* separator, std::string_view tail) const {
    if (!on()) {
        return;
    }
    const std::string what = describeDatagram(datagram);
    line("%s %s%s%.*s", direction, what.c_str(), tail.empty() ? "" : separator,
         static_cast<int>(tail.size()), tail.data());
}

void Trace::sent(std::span<const std::uint8_t> datagram, std::string_view detail) const {
    datagramLine("send", datagram, " ", detail);
}

void Trace::received(std::span<const std::uint8_t> datagram, std::string_view verdict) const {
    datagramLine("recv", datagram, ": ", verdict);
}

void Trace::dropped(std::span<const std::uint8_t> datagram, std::string_view reason) const {
    datagramLine("drop", datagram, ": ", reason);
}

std::string describeDatagram(std::span<const std::uint8_t> d) {
    char text[128];
    const auto raw = peekHeader(d);
    if (!raw) {
        std::snprintf(text, sizeof text, "size=%lu", static_cast<unsigned long>(d.size()));
        return text;
    }
    const std::uint8_t op = raw->opcode;
    // A request names its module as the target, a reply as the sender.
    const bool request = (op & 0x80U) == 0;
    const HardwareAddress& module = request ? raw->header.target : raw->header.sender;
    char opcode[24];
    if (isKnownOpcode(op)) {
        std::snprintf(opcode, sizeof opcode, "%s", opcodeName(static_cast<Opcode>(op)));
    } else {
        std::snprintf(opcode, sizeof opcode, "opcode=0x%02x", op);
    }
    std::snprintf(text, sizeof text, "%s txid=%08lx module=%s size=%lu", opcode,
                  static_cast<unsigned long>(raw->header.txid), formatMac(module).c_str(),
                  static_cast<unsigned long>(d.size()));
    return text;
}

std::string systemErrorText(int code) {
#ifdef _WIN32
    char* text = nullptr;
    const DWORD n = FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<LPSTR>(&text), 0, nullptr);
    std::string result = "error " + std::to_string(code);
    if (n > 0 && text != nullptr) {
        std::string message(text, n);
        while (!message.empty() && (message.back() == '\n' || message.back() == '\r' ||
                                    message.back() == ' ' || message.back() == '.')) {
            message.pop_back();
        }
        result += " (" + message + ")";
    }
    if (text != nullptr) {
        LocalFree(text);
    }
    return result;
#else
    return std::strerror(code);
#endif
}

} // namespace orbisk
