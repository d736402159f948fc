/* Stand-in for netsh.exe in the Wine prefixes of the setup tests: Wine's own
 * netsh does not implement "advfirewall", and Wine enforces no firewall, so
 * the tests compare the commands the setup program runs instead. Appends
 * its whole command line, as UTF-8, as one line to the file named by the
 * environment variable QUILLON_NETSH_LOG, and succeeds. */
#include <stdio.h>
#include <stdlib.h>

#include <windows.h>

int main(void) {
    const wchar_t* log = _wgetenv(L"QUILLON_NETSH_LOG");
    if (!log || !*log) {
        fputs("netsh stand-in: QUILLON_NETSH_LOG is not set\n", stderr);
        return 2;
    }
    const wchar_t* line = GetCommandLineW();
    int size = WideCharToMultiByte(CP_UTF8, 0, line, -1, NULL, 0, NULL, NULL);
    char* utf8 = size > 0 ? malloc((size_t)size) : NULL;
    if (!utf8 || WideCharToMultiByte(CP_UTF8, 0, line, -1, utf8, size, NULL, NULL) != size) {
        fputs("netsh stand-in: cannot convert the command line\n", stderr);
        return 2;
    }
    FILE* out = _wfopen(log, L"ab");
    if (!out) {
        fputs("netsh stand-in: cannot open the log\n", stderr);
        return 2;
    }
    fprintf(out, "%s\n", utf8);
    fclose(out);
    free(utf8);
    return 0;
}
