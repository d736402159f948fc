// Quillon's start: create the window (which runs its Load handler), show it,
// run until it is closed. The edition (QUILLON_EDITION 64 or 32) names the
// program and chooses the adapter-information library on Windows.
#include "adapter_source.h"
#include "ansi_text.h"
#include "module_library.h"
#include "qt_form1.h"
#include "refusal_texts_zh.h"
#include "winsock_start.h"

#include <QApplication>

#ifndef QUILLON_EDITION
#error "QUILLON_EDITION must be 64 or 32"
#endif

#if QUILLON_EDITION == 64
#define QUILLON_PROGRAM_NAME "Quillon64"
#define QUILLON_ADAPTER_LIBRARY quillon::kIpHelperLibrary64
#elif QUILLON_EDITION == 32
#define QUILLON_PROGRAM_NAME "Quillon32"
#define QUILLON_ADAPTER_LIBRARY quillon::kIpHelperLibrary32
#else
#error "QUILLON_EDITION must be 64 or 32"
#endif

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // Message boxes carry the program's own name as their title.
    QCoreApplication::setApplicationName(QUILLON_PROGRAM_NAME);

    // Module and device names are code page 936 text: without its converter
    // every Chinese name would be shown and written wrongly, so say so and
    // end, as for a missing library.
    if (const auto codePage = quillon::checkSystemAnsiCodec(); !codePage) {
        quillon::ui::BoxMessages().show(windowText(codePage.error()));
        return 1;
    }

    auto library = quillon::makeOrbiskLibrary();
    auto adapters = quillon::makeSystemAdapterSource(QUILLON_ADAPTER_LIBRARY);
    quillon::ui::BoxMessages messages;
    quillon::ui::SteadyWaitClock clock;
    quillon::ui::QuitApplication programEnd;

    quillon::ui::Form1Services services;
    services.library = library.get();
    services.adapters = adapters.get();
    services.messages = &messages;
    services.clock = &clock;
    services.programEnd = &programEnd;
    services.startWinsock = &quillon::startWinsock;

    quillon::ui::Form1 form(services);
    messages.setParent(&form);
    form.show();
    return app.exec();
}
