// The seam over kernel32: the own module and its resources, the last-error code, the
// process surroundings, the single-instance mutex and the child process.
#include "platform/win32.h"
#include "common/text.h"

// --- Module and resources ---------------------------------------------------

ModuleHandle ownModule() {
    return reinterpret_cast<ModuleHandle>(GetModuleHandleA(nullptr));
}

unsigned moduleFileName(ModuleHandle module, char* buffer, unsigned capacity) {
    DWORD length = GetModuleFileNameA(reinterpret_cast<HMODULE>(module), buffer, capacity);
    // Older systems leave a cut path unterminated.
    if (length == capacity && capacity > 0) buffer[capacity - 1] = 0;
    return length;
}

int resourceBytes(ModuleHandle module, unsigned type, unsigned id,
                  const unsigned char** data, unsigned* size) {
    HMODULE self = reinterpret_cast<HMODULE>(module);
    HRSRC found = FindResourceExA(self, MAKEINTRESOURCEA(type), MAKEINTRESOURCEA(id),
                                  MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT));
    if (!found) return 0;
    HGLOBAL loaded = LoadResource(self, found);
    if (!loaded) return -1;
    const void* bytes = LockResource(loaded);
    if (!bytes) return -1;
    *data = static_cast<const unsigned char*>(bytes);
    *size = SizeofResource(self, found);
    return 1;
}

// --- Last-error code ----------------------------------------------------------

unsigned lastError() { return GetLastError(); }

void setLastError(unsigned code) { SetLastError(code); }

static int formatSystemMessageUtf8(unsigned code, char** text);

int formatSystemMessage(unsigned code, char** text) {
    if (textsAreUtf8() && GetACP() != CP_UTF8) return formatSystemMessageUtf8(code, text);
    *text = nullptr;
    DWORD flags = FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_IGNORE_INSERTS |
                  FORMAT_MESSAGE_FROM_SYSTEM;
    // With ALLOCATE_BUFFER the buffer argument receives the address of the new text.
    DWORD length = FormatMessageA(flags, nullptr, code, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT),
                                  reinterpret_cast<LPSTR>(text), 0, nullptr);
    if (length == 0) *text = nullptr;
    return *text != nullptr;
}

// UTF-8 texts on a system whose 8-bit calls speak another code page: the description
// is taken in UTF-16 and converted, so that it joins the configured UTF-8 message.
static int formatSystemMessageUtf8(unsigned code, char** text) {
    *text = nullptr;
    wchar_t* wide = nullptr;
    DWORD flags = FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_IGNORE_INSERTS |
                  FORMAT_MESSAGE_FROM_SYSTEM;
    DWORD units = FormatMessageW(flags, nullptr, code, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT),
                                 reinterpret_cast<LPWSTR>(&wide), 0, nullptr);
    if (units == 0 || !wide) return 0;
    int length = utf8LengthOfWide(wide, (int)units);
    char* converted = static_cast<char*>(LocalAlloc(LMEM_FIXED, (SIZE_T)length + 1));
    if (converted) wideToUtf8(wide, (int)units, converted, length + 1);
    LocalFree(wide);
    *text = converted;
    return converted != nullptr;
}

void freeSystemMessage(char* text) {
    if (text) LocalFree(text);
}

// --- Process surroundings -------------------------------------------------------

const char* processCommandLine() { return GetCommandLineA(); }

int startupShowCommand() {
    STARTUPINFOA startup;
    ZeroMemory(&startup, sizeof startup);
    startup.cb = sizeof startup;
    GetStartupInfoA(&startup);
    return (startup.dwFlags & STARTF_USESHOWWINDOW) ? startup.wShowWindow : SW_SHOWDEFAULT;
}

// Where the 8-bit calls speak UTF-8, Wine 8's GetEnvironmentVariableA cuts a value that
// holds multi-byte characters to its length in UTF-16 units, and a value set through
// SetEnvironmentVariableA reads back cut the same way. The wide calls are intact, so in
// that mode names and values go through them, converted here. The buffers hold the
// longest variable the system keeps (32767 units and the terminator).
const int WideVariableCapacity = 32768;
static wchar_t wideName[WideVariableCapacity];
static wchar_t wideValue[WideVariableCapacity];

unsigned getEnvironmentVariable(const char* name, char* buffer, unsigned capacity) {
    if (GetACP() != CP_UTF8) return GetEnvironmentVariableA(name, buffer, capacity);
    if (!utf8ToWide(name, wideName, WideVariableCapacity)) {
        SetLastError(ERROR_ENVVAR_NOT_FOUND);  // no variable can have so long a name
        return 0;
    }
    DWORD units = GetEnvironmentVariableW(wideName, wideValue, WideVariableCapacity);
    if (units == 0) return 0;
    // Longer than any variable can be: answer a size no buffer of the launcher holds.
    if (units >= (DWORD)WideVariableCapacity) return units * 3 + 1;
    unsigned length = (unsigned)utf8LengthOfWide(wideValue, (int)units);
    if (length >= capacity) return length + 1;
    wideToUtf8(wideValue, (int)units, buffer, (int)capacity);
    return length;
}

int setEnvironmentVariable(const char* name, const char* value) {
    if (GetACP() != CP_UTF8) return SetEnvironmentVariableA(name, value) != 0;
    // A UTF-8 text never has more UTF-16 units than bytes, so what the launcher sets
    // (at most 32766 bytes) always fits.
    if (!utf8ToWide(name, wideName, WideVariableCapacity) ||
        !utf8ToWide(value, wideValue, WideVariableCapacity)) {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return 0;
    }
    return SetEnvironmentVariableW(wideName, wideValue) != 0;
}

unsigned currentDirectory(char* buffer, unsigned capacity) {
    return GetCurrentDirectoryA(capacity, buffer);
}

// The run-time library's _chdir as it behaves under Wine: the system call alone, 0 on
// success. (Windows' own msvcrt also recorded the folder in the drive's "=C:" variable,
// which Java applications never see: their environment leaves such names out.)
int changeDirectory(const char* path) { return SetCurrentDirectoryA(path) ? 0 : -1; }

// dwAvailPhys is as wide as a pointer: the system holds a 32-bit process that is not
// large-address aware to 2 GiB - 1, a 64-bit process gets the whole count.
unsigned long long availablePhysicalMemory() {
    MEMORYSTATUS status;
    ZeroMemory(&status, sizeof status);
    GlobalMemoryStatus(&status);
    return status.dwAvailPhys;
}

int processIs64Bit() { return sizeof(void*) == 8; }

int runningUnderWow64() {
    typedef BOOL(WINAPI * Wow64Query)(HANDLE process, PBOOL wow64);
    // Looked up at run time: systems before 64-bit Windows lack the query.
    HMODULE kernel = GetModuleHandleA("kernel32");
    if (!kernel) return 0;
    Wow64Query query = reinterpret_cast<Wow64Query>(
        reinterpret_cast<void (*)()>(GetProcAddress(kernel, "IsWow64Process")));
    if (!query) return 0;
    BOOL wow64 = FALSE;
    query(GetCurrentProcess(), &wow64);
    return wow64 != FALSE;
}

unsigned ansiCodePage() { return GetACP(); }

// --- Single instance and the child ----------------------------------------------

Handle createInstanceMutex(const char* name) {
    // Inheritable on purpose, the one handle of the launcher that is: the child holds the
    // mutex too, so that a later launch sees it for as long as the application runs, also
    // after the launcher has ended. (The debug log's handle is not inheritable.)
    SECURITY_ATTRIBUTES security;
    ZeroMemory(&security, sizeof security);
    security.nLength = sizeof security;
    security.lpSecurityDescriptor = nullptr;
    security.bInheritHandle = TRUE;
    return reinterpret_cast<Handle>(CreateMutexA(&security, FALSE, name));
}

int createChildProcess(char* commandLine, unsigned long creationFlags, ChildProcess* child) {
    STARTUPINFOA startup;
    ZeroMemory(&startup, sizeof startup);
    startup.cb = sizeof startup;
    PROCESS_INFORMATION created;
    ZeroMemory(&created, sizeof created);
    BOOL ok = CreateProcessA(nullptr, commandLine, nullptr, nullptr, TRUE, creationFlags,
                             nullptr, nullptr, &startup, &created);
    if (!ok) return 0;
    child->process = reinterpret_cast<Handle>(created.hProcess);
    child->thread = reinterpret_cast<Handle>(created.hThread);
    child->processId = created.dwProcessId;
    child->threadId = created.dwThreadId;
    return 1;
}

unsigned long processExitCode(Handle process) {
    // A failed query (no such process) answers 0, never StillActive, so that a wait for
    // a child that does not exist ends.
    DWORD code = 0;
    if (!GetExitCodeProcess(reinterpret_cast<HANDLE>(process), &code)) return 0;
    return code;
}

int processHasEnded(Handle process) {
    // A handle that cannot be waited for has no running process behind it.
    DWORD result = WaitForSingleObject(reinterpret_cast<HANDLE>(process), 0);
    return result == WAIT_OBJECT_0 || result == WAIT_FAILED;
}

void waitForProcessEnd(Handle process) {
    WaitForSingleObject(reinterpret_cast<HANDLE>(process), INFINITE);
}

void closeHandle(Handle handle) {
    if (handle) CloseHandle(reinterpret_cast<HANDLE>(handle));
}
