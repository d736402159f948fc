// Quillon's start on Windows: the window is the whole program. Create it,
// let the behaviour load it (Form_Load), show it, run until it is closed.
// The edition (QUILLON_EDITION 64 or 32) names the program and chooses the
// adapter-information library.
#include "adapter_source.h"
#include "ansi_text.h"
#include "form1.h"
#include "form1_services.h"
#include "form_window.h"
#include "module_library.h"
#include "refusal_texts_zh.h"
#include "utf.h"
#include "winsock_start.h"

#if QUILLON_EDITION == 64
#define QUILLON_PROGRAM_NAME L"Quillon64"
#define QUILLON_ADAPTER_LIBRARY quillon::kIpHelperLibrary64
#elif QUILLON_EDITION == 32
#define QUILLON_PROGRAM_NAME L"Quillon32"
#define QUILLON_ADAPTER_LIBRARY quillon::kIpHelperLibrary32
#else
#error "QUILLON_EDITION must be 64 or 32"
#endif

namespace {

// Message boxes: the text, the program's name as title, OK only.
class BoxMessages final : public quillon::form::MessageSink {
  public:
    void setOwner(HWND owner) { owner_ = owner; }
    void show(const std::string& text) override {
        auto wide = quillon::utf::utf8ToUtf16(text);
        if (!wide) {
            wide = quillon::utf::utf8ToUtf16(quillon::utf::sanitizeUtf8(text));
        }
        const std::wstring shown = quillon::win32::toWide(wide.value_or(u""));
        MessageBoxW(owner_, shown.c_str(), QUILLON_PROGRAM_NAME, MB_OK);
    }

  private:
    HWND owner_ = nullptr;
};

class EndProgram final : public quillon::form::ProgramEnd {
  public:
    explicit EndProgram(quillon::win32::FormWindow& window) : window_(window) {}
    void end(int exitCode) override { window_.end(exitCode); }

  private:
    quillon::win32::FormWindow& window_;
};

} // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    BoxMessages messages;
    // Module and device names are code page text: without the system's
    // converter every Chinese name would be shown and written wrongly, so
    // say so and end, as for a missing library.
    if (const auto codePage = quillon::checkSystemAnsiCodec(); !codePage) {
        messages.show(windowText(codePage.error()));
        return 1;
    }

    quillon::win32::FormWindow window(instance);
    if (!window.create()) {
        return 1;
    }
    messages.setOwner(window.handle());

    auto library = quillon::makeOrbiskLibrary();
    auto adapters = quillon::makeSystemAdapterSource(QUILLON_ADAPTER_LIBRARY);
    quillon::form::SteadyWaitClock clock;
    EndProgram programEnd(window);

    quillon::form::Form1Services services;
    services.library = library.get();
    services.adapters = adapters.get();
    services.messages = &messages;
    services.clock = &clock;
    services.programEnd = &programEnd;
    services.startWinsock = &quillon::startWinsock;

    quillon::form::Form1 form(window, services);
    window.attach(form);
    form.Form_Load();
    return window.run();
}
