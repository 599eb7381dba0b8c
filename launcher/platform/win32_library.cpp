// The seam's libraries, threads and process identity over kernel32 (and shell32 for the
// AppUserModelID): loading the runtime's launcher library, calling into it under either
// 32-bit calling convention, the launcher's own machine, and thread start.
#include "platform/win32.h"
#include "common/text.h"

unsigned ownMachine() {
    // The image's own headers, as the loader mapped them.
    const unsigned char* image = reinterpret_cast<const unsigned char*>(GetModuleHandleA(nullptr));
    const IMAGE_DOS_HEADER* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(image);
    const IMAGE_NT_HEADERS* headers = reinterpret_cast<const IMAGE_NT_HEADERS*>(image + dos->e_lfanew);
    return headers->FileHeader.Machine;
}

Library loadLibraryAt(const char* path) {
    // The library's own folder for what it imports, then the system folder and the folders
    // added for the process. Not LOAD_LIBRARY_SEARCH_DEFAULT_DIRS: it takes in the
    // executable's folder, where a library planted beside a downloaded application would
    // then be loaded in place of a system one (seen under Wine 8).
    const DWORD flags = LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32 |
                        LOAD_LIBRARY_SEARCH_USER_DIRS;
    return reinterpret_cast<Library>(LoadLibraryExA(path, nullptr, flags));
}

LibraryEntry libraryEntry(Library library, const char* name) {
    return reinterpret_cast<LibraryEntry>(GetProcAddress(reinterpret_cast<HMODULE>(library), name));
}

#if defined(__i386__)
// Pushes count words from the last to the first, calls entry, and takes the stack pointer
// back from the frame: a stdcall entry has removed its arguments, a cdecl one has not, and
// the count the entry removes need not be the count pushed. ebp and esi are preserved by
// both conventions.
extern "C" int pvxCallWords(LibraryEntry entry, const uintptr_t* words, int count);
asm(".text\n"
    ".globl _pvxCallWords\n"
    "_pvxCallWords:\n"
    "    pushl %ebp\n"
    "    movl %esp, %ebp\n"
    "    pushl %esi\n"
    "    movl 12(%ebp), %esi\n"
    "    movl 16(%ebp), %ecx\n"
    "1:  testl %ecx, %ecx\n"
    "    jz 2f\n"
    "    decl %ecx\n"
    "    pushl (%esi,%ecx,4)\n"
    "    jmp 1b\n"
    "2:  call *8(%ebp)\n"
    "    leal -4(%ebp), %esp\n"
    "    popl %esi\n"
    "    popl %ebp\n"
    "    ret\n");

int callLibraryEntry(LibraryEntry entry, const uintptr_t* words, int count) {
    if (count < 0 || count > MaxEntryWords) return -1;
    return pvxCallWords(entry, words, count);
}
#else
// One calling convention, in which the caller removes the arguments: passing words beyond
// the count the entry takes is harmless.
typedef int (*SixteenWords)(uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t,
                            uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t,
                            uintptr_t, uintptr_t);
static_assert(MaxEntryWords == 16, "the call passes sixteen words");

int callLibraryEntry(LibraryEntry entry, const uintptr_t* words, int count) {
    if (count < 0 || count > MaxEntryWords) return -1;
    uintptr_t w[MaxEntryWords] = {};
    for (int i = 0; i < count; i++) w[i] = words[i];
    return reinterpret_cast<SixteenWords>(entry)(w[0], w[1], w[2], w[3], w[4], w[5], w[6], w[7], w[8], w[9],
                                                 w[10], w[11], w[12], w[13], w[14], w[15]);
}
#endif

int setAppUserModelId(const char* id) {
    // The system's limit is 128 characters; one more unit tells a longer text.
    wchar_t wide[130];
    UINT codePage = textsAreUtf8() ? CP_UTF8 : CP_ACP;
    if (!MultiByteToWideChar(codePage, 0, id, -1, wide, (int)(sizeof wide / sizeof wide[0]))) return 0;
    const LazyEntries& shell = shell32Entries();
    if (!shell.setAppUserModelId) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return 0;
    }
    HRESULT result = shell.setAppUserModelId(wide);
    if (FAILED(result)) SetLastError((DWORD)result);
    return SUCCEEDED(result);
}

// The set-up's answer reaches the starting thread through the record's own fields: it
// waits on the event before it reads them.
struct ThreadSetUp {
    ThreadStart* start;
    HANDLE done;
    int answer;
};

static DWORD WINAPI threadEntry(LPVOID argument) {
    ThreadStart* start = static_cast<ThreadStart*>(argument);
    start->run(start->argument);
    return 0;
}

static DWORD WINAPI threadEntryWithSetUp(LPVOID argument) {
    ThreadSetUp* setUp = static_cast<ThreadSetUp*>(argument);
    ThreadStart* start = setUp->start;
    int answer = start->setUp(start->argument);
    setUp->answer = answer;
    SetEvent(setUp->done);  // setUp lives on the starter's stack: not touched after this
    if (answer) start->run(start->argument);
    return 0;
}

int startThread(ThreadStart* start) {
    if (!start->setUp) {
        HANDLE thread = CreateThread(nullptr, 0, threadEntry, start, 0, nullptr);
        if (!thread) return 0;
        CloseHandle(thread);
        return 1;
    }
    ThreadSetUp setUp = {start, CreateEventA(nullptr, TRUE, FALSE, nullptr), 0};
    if (!setUp.done) return 0;
    HANDLE thread = CreateThread(nullptr, 0, threadEntryWithSetUp, &setUp, 0, nullptr);
    if (!thread) {
        DWORD error = GetLastError();
        CloseHandle(setUp.done);
        SetLastError(error);
        return 0;
    }
    // The thread ending before it signals (it cannot, short of being killed) also ends the wait.
    HANDLE waits[2] = {setUp.done, thread};
    DWORD woke = WaitForMultipleObjects(2, waits, FALSE, INFINITE);
    CloseHandle(thread);
    CloseHandle(setUp.done);
    if (woke != WAIT_OBJECT_0) return 0;
    return setUp.answer ? 1 : -1;
}

int setOwnPriorityClass(unsigned long priorityClass) {
    return SetPriorityClass(GetCurrentProcess(), (DWORD)priorityClass) ? 1 : 0;
}

// Both calls are looked up: systems without the update that brought them lack them.
typedef BOOL(WINAPI* SetDefaultDllDirectoriesEntry)(DWORD);
typedef void*(WINAPI* AddDllDirectoryEntry)(PCWSTR);

static FARPROC kernelEntry(const char* name) {
    HMODULE kernel = GetModuleHandleA("kernel32.dll");
    return kernel ? GetProcAddress(kernel, name) : nullptr;
}

int searchDllsInAddedFolders() {
    const DWORD SearchSystem32 = 0x800, SearchUserDirs = 0x400;  // LOAD_LIBRARY_SEARCH_*
    auto setDefault = reinterpret_cast<SetDefaultDllDirectoriesEntry>(
        reinterpret_cast<void (*)()>(kernelEntry("SetDefaultDllDirectories")));
    if (!setDefault) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return 0;
    }
    return setDefault(SearchSystem32 | SearchUserDirs) ? 1 : 0;
}

int addDllFolder(const char* folder) {
    wchar_t wide[MAX_PATH];
    UINT codePage = textsAreUtf8() ? CP_UTF8 : CP_ACP;
    if (!MultiByteToWideChar(codePage, 0, folder, -1, wide, MAX_PATH)) return 0;
    auto add = reinterpret_cast<AddDllDirectoryEntry>(reinterpret_cast<void (*)()>(kernelEntry("AddDllDirectory")));
    if (!add) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return 0;
    }
    return add(wide) ? 1 : 0;
}
