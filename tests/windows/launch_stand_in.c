/* A stand-in for a program that the installer starts (the registration tool,
 * the kit's setup program). It appends its own command line and working
 * folder, one per line, to "<its own path>.record" and ends: the test that
 * copied it under the expected name then reads how it was started. */
#include <stdio.h>

#include <windows.h>

int main(void) {
    char self[MAX_PATH];
    char folder[MAX_PATH];
    char record[MAX_PATH + 16];
    const DWORD n = GetModuleFileNameA(NULL, self, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) {
        return 2;
    }
    const DWORD m = GetCurrentDirectoryA(MAX_PATH, folder);
    if (m == 0 || m >= MAX_PATH) {
        return 2;
    }
    snprintf(record, sizeof record, "%s.record", self);
    /* Written to a temporary name and renamed, so that a reader never sees
     * half a record. */
    char partial[MAX_PATH + 24];
    snprintf(partial, sizeof partial, "%s.partial", record);
    FILE* f = fopen(partial, "wb");
    if (f == NULL) {
        return 2;
    }
    fprintf(f, "%s\n%s\n", GetCommandLineA(), folder);
    if (fclose(f) != 0) {
        return 2;
    }
    return MoveFileExA(partial, record, MOVEFILE_REPLACE_EXISTING) ? 0 : 2;
}
