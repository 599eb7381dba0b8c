// The seam's calls for the start-up cache over kernel32: the processor's CPUID words, file
// times, free room, the publication's flush and rename, and hidden runs of the runtime.
#include "platform/win32.h"

#include <cpuid.h>

void processorSignature(unsigned words[ProcessorSignatureWords]) {
    for (int i = 0; i < ProcessorSignatureWords; i++) words[i] = 0;
    unsigned a, b, c, d;
    if (!__get_cpuid(0, &a, &b, &c, &d)) return;
    unsigned highest = a;
    words[0] = b;
    words[1] = d;
    words[2] = c;
    if (highest >= 1) {
        __cpuid(1, a, b, c, d);
        words[3] = a;
        words[4] = c;
        words[5] = d;
    }
    if (highest >= 7) {
        __cpuid_count(7, 0, a, b, c, d);
        words[6] = b;
        words[7] = c;
    }
}

unsigned long ownProcessId() { return GetCurrentProcessId(); }

int fileWriteTime(const char* path, unsigned long long* time) {
    WIN32_FILE_ATTRIBUTE_DATA found;
    if (!GetFileAttributesExA(path, GetFileExInfoStandard, &found)) return 0;
    *time = (static_cast<unsigned long long>(found.ftLastWriteTime.dwHighDateTime) << 32) |
            found.ftLastWriteTime.dwLowDateTime;
    return 1;
}

unsigned long long freeDiskBytes(const char* folder) {
    ULARGE_INTEGER available;
    if (!GetDiskFreeSpaceExA(folder, &available, nullptr, nullptr)) return 0;
    return available.QuadPart;
}

int createNewFile(const char* path) {
    HANDLE file = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                              nullptr);
    if (file == INVALID_HANDLE_VALUE) return 0;
    CloseHandle(file);
    return 1;
}

// A read-only file can be neither deleted nor opened for writing.
static void clearReadOnly(const char* path) {
    DWORD attributes = GetFileAttributesA(path);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
        SetFileAttributesA(path, attributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
}

int removeFile(const char* path) {
    clearReadOnly(path);
    return DeleteFileA(path) != 0;
}

int flushFileToDisk(const char* path) {
    clearReadOnly(path);
    HANDLE file = CreateFileA(path, GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                              nullptr);
    if (file == INVALID_HANDLE_VALUE) return 0;
    BOOL flushed = FlushFileBuffers(file);
    CloseHandle(file);
    return flushed != 0;
}

int renameNewFile(const char* source, const char* destination) {
    return MoveFileExA(source, destination, MOVEFILE_WRITE_THROUGH) != 0;
}

int runHiddenProcess(char* commandLine, unsigned long* exitCode) {
    STARTUPINFOA startup;
    ZeroMemory(&startup, sizeof startup);
    startup.cb = sizeof startup;
    PROCESS_INFORMATION created;
    ZeroMemory(&created, sizeof created);
    // No handle inherited, so none of the launcher's standard handles: whatever the run
    // prints goes nowhere. A console program gets a console without a window.
    if (!CreateProcessA(nullptr, commandLine, nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                        nullptr, &startup, &created))
        return 0;
    CloseHandle(created.hThread);
    WaitForSingleObject(created.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(created.hProcess, &code);
    CloseHandle(created.hProcess);
    *exitCode = code;
    return 1;
}
