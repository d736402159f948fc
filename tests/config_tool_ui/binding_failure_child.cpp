// The program's reaction to a missing library, in a process of its own: the
// window with the real binding, looking for the library only where the
// arguments say. Its message boxes print their text on standard output
// instead of waiting for a click; everything else is as in Quillon: the
// search button is clicked once the event loop runs, and the program ends
// with the code that the window gives.
//
//   quillon_ui_binding_child LIBRARY-PATH...
#include "form_window.h"
#include "module_library.h"

#include <QApplication>
#include <QPushButton>
#include <QTimer>
#include <cstdio>

namespace {

class PrintedMessages final : public quillon::ui::MessageSink {
  public:
    void show(const std::string& text) override {
        std::printf("message: %s\n", text.c_str());
        std::fflush(stdout);
    }
};

class NoAdapters final : public quillon::AdapterSource {
  public:
    std::uint32_t getAdaptersInfo(std::uint8_t*, std::uint32_t* size) override {
        *size = 0;
        return quillon::kAdaptersNoData;
    }
};

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    std::vector<std::string> candidates;
    for (int i = 1; i < argc; ++i) {
        candidates.emplace_back(argv[i]);
    }
    auto library = quillon::makeOrbiskLibrary(candidates, "libOrbiskCfgDll.so");
    NoAdapters adapters;
    PrintedMessages messages;
    quillon::ui::SteadyWaitClock clock;
    quillon::ui::QuitApplication end;
    quillon::ui::Form1Services services{library.get(), &adapters, &messages, &clock,
                                        &end,          {},        nullptr};
    quillon::ui::FormWindow window;
    quillon::form::Form1Behaviour form(window, services);
    window.attach(form);
    form.Form_Load();
    window.show();
    QTimer::singleShot(0, &window,
                       [&window] { window.controlAs<QPushButton>("Command2")->click(); });
    const int code = app.exec();
    std::printf("ended: %d\n", code);
    return code;
}
