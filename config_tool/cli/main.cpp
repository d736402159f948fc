// quillon-cli: the configuration tool's work from a console, for many modules
// at once. Loads OrbiskCfgDll by name, as the window does.
#include "adapter_source.h"
#include "ansi_text.h"
#include "commands.h"
#include "commissioning/backup_folder.h"
#include "module_library.h"
#include "winsock_start.h"

#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>

#include <windows.h>
// After windows.h.
#include <shellapi.h>
#else
#include <unistd.h>
#endif

int main(int argc, char** argv) {
#ifdef _WIN32
    // Our texts are UTF-8 (Chinese captions and module names).
    SetConsoleOutputCP(CP_UTF8);
    const bool terminal = _isatty(_fileno(stderr)) != 0;
#else
    const bool terminal = isatty(STDERR_FILENO) != 0;
#endif
    quillon::startWinsock();

    quillon::cli::Environment env;
    env.makeLibrary = [] { return quillon::makeOrbiskLibrary(); };
    env.makeAdapters = [] {
        // The edition matching this build's bitness, as the window's.
        return quillon::makeSystemAdapterSource(sizeof(void*) == 8 ? quillon::kIpHelperLibrary64
                                                                   : quillon::kIpHelperLibrary32);
    };
    env.codec = &quillon::systemAnsiCodec();
#ifdef _WIN32
    // A plan or a configuration piped in is bytes (UTF-16 included), not text
    // whose line ends the C library may rewrite.
    _setmode(_fileno(stdin), _O_BINARY);
#endif
    env.in = &std::cin;
    env.inIsTerminal = quillon::cli::commissioning::standardInputIsTerminal();
    env.out = &std::cout;
    env.err = &std::cerr;
    env.errIsTerminal = terminal;

    std::vector<std::string> args(argv, argv + argc);
#ifdef _WIN32
    // argv is in the ANSI code page, which cannot hold every name; the
    // commands work in UTF-8, so take the arguments from the wide command line.
    int count = 0;
    if (LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count); wide != nullptr) {
        args.clear();
        for (int i = 0; i < count; ++i) {
            const int bytes =
                WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, nullptr, 0, nullptr, nullptr);
            std::string utf8(bytes > 0 ? static_cast<std::size_t>(bytes) : 1u, '\0');
            WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, utf8.data(), bytes, nullptr, nullptr);
            utf8.resize(std::strlen(utf8.c_str()));
            args.push_back(std::move(utf8));
        }
        LocalFree(wide);
    }
#endif
    const int status = quillon::cli::runCli(args, env);
    std::cout.flush();
    return status;
}
