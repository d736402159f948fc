/* A stand-in for the driver kit's vsport.dll. Each registration entry point
 * that the registration tool calls appends one line to "vsport.record"
 * beside the DLL: which entry point, its arguments, and the caller's
 * working folder. It registers nothing and reports success. */
#include <stdio.h>
#include <string.h>

#include <windows.h>

static HMODULE self;

static void record(const char* call, const char* arguments) {
    char path[MAX_PATH];
    char folder[MAX_PATH];
    const DWORD n = GetModuleFileNameA(self, path, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) {
        return;
    }
    char* slash = strrchr(path, '\\');
    if (slash == NULL || (size_t)(slash - path) + sizeof "vsport.record" >= MAX_PATH) {
        return;
    }
    strcpy(slash + 1, "vsport.record");
    const DWORD m = GetCurrentDirectoryA(MAX_PATH, folder);
    if (m == 0 || m >= MAX_PATH) {
        return;
    }
    FILE* f = fopen(path, "ab");
    if (f == NULL) {
        return;
    }
    fprintf(f, "%s|%s|%s\n", call, arguments, folder);
    fclose(f);
}

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
    (void)reserved;
    if (reason == DLL_PROCESS_ATTACH) {
        self = instance;
    }
    return TRUE;
}

__declspec(dllexport) HRESULT WINAPI DllRegisterServer(void) {
    record("DllRegisterServer", "");
    return S_OK;
}

__declspec(dllexport) HRESULT WINAPI DllUnregisterServer(void) {
    record("DllUnregisterServer", "");
    return S_OK;
}

__declspec(dllexport) HRESULT WINAPI DllInstall(BOOL install, LPCWSTR commandLine) {
    char line[512];
    char text[400] = "";
    if (commandLine != NULL) {
        WideCharToMultiByte(CP_UTF8, 0, commandLine, -1, text, (int)sizeof text, NULL, NULL);
        text[sizeof text - 1] = '\0';
    }
    snprintf(line, sizeof line, "%s,\"%s\"", install ? "TRUE" : "FALSE",
             commandLine == NULL ? "(null)" : text);
    record("DllInstall", line);
    return S_OK;
}
