// The seam between the launcher's logic and the system it runs on. Every outside
// operation the logic uses is declared here; win32*.cpp implements them over the Windows
// API (kernel32, and the libraries it loads on first use), simulator/fake*.cpp over an
// in-memory world on the host, which the unit tests, the fuzz targets and pravonix preview
// run the logic on.
// The logic folders include this header and never <windows.h>.
#pragma once

#include <stdarg.h>
#include <stdint.h>

// Opaque handles. Each is a pointer to a type that only the implementations define.
struct PlatformModule;
struct PlatformHandle;
struct PlatformWindow;
struct PlatformBitmap;
struct PlatformRegKey;
struct PlatformLog;
struct PlatformListing;
struct PlatformLibrary;
typedef PlatformModule* ModuleHandle;
typedef PlatformHandle* Handle;
typedef PlatformWindow* Window;
typedef PlatformBitmap* Bitmap;
typedef PlatformRegKey* RegKey;
typedef PlatformLog* LogStream;
typedef PlatformListing* Listing;
typedef PlatformLibrary* Library;

// The started child, as process creation reports it.
struct ChildProcess {
    Handle process;
    Handle thread;
    unsigned long processId;
    unsigned long threadId;
};

// What a file-status query reports.
struct FileStatus {
    unsigned long long size;  // bytes
    int isFolder;
};

// What a path names, links not followed.
enum EntryKind {
    EntryAbsent,       // nothing there (the path or its folder does not exist)
    EntryPlainFolder,  // a folder that is no reparse point
    EntryOther,        // a file, a symbolic link or junction, or attributes that cannot be read
};

struct WindowRect {
    int left, top, right, bottom;
};

enum RegistryRoot {
    RegClassesRoot,
    RegCurrentUser,
    RegLocalMachine,
    RegUsers,
    RegCurrentConfig,
};

// System values the logic needs by number.
const unsigned ErrorSuccess = 0;
const unsigned ErrorAlreadyExists = 183;      // ERROR_ALREADY_EXISTS
const unsigned ErrorInsufficientBuffer = 122; // ERROR_INSUFFICIENT_BUFFER
const unsigned ErrorFilenameTooLong = 206;    // ERROR_FILENAME_EXCED_RANGE
const long RegistryMoreData = 234;            // ERROR_MORE_DATA, as a registry call returns it
const unsigned long StillActive = 259;        // STILL_ACTIVE
const int ShowCommandShow = 5;                // SW_SHOW
const int ShowCommandHide = 0;                // SW_HIDE
const unsigned ResourceTypeBitmap = 2;        // RT_BITMAP
const unsigned ResourceTypeData = 10;         // RT_RCDATA

// --- Module and resources ---------------------------------------------------

// The launcher's own module, or null.
ModuleHandle ownModule();
// GetModuleFileNameA: writes the module's path into buffer (capacity bytes); returns its
// length, 0 on failure, capacity when the path was cut.
unsigned moduleFileName(ModuleHandle module, char* buffer, unsigned capacity);
// The bytes of resource (type, id) in language 0x0400. Returns 1 with data and size set;
// 0 when the resource does not exist; -1 when it exists but cannot be loaded or locked
// (the last-error code then tells why).
int resourceBytes(ModuleHandle module, unsigned type, unsigned id,
                  const unsigned char** data, unsigned* size);

// --- Last-error code ----------------------------------------------------------

unsigned lastError();
void setLastError(unsigned code);
// FormatMessageA from the system with the user's default language: on success *text
// points to a system-allocated description, released with freeSystemMessage.
int formatSystemMessage(unsigned code, char** text);
void freeSystemMessage(char* text);

// --- Process surroundings -------------------------------------------------------

// The process command line as the system holds it.
const char* processCommandLine();
// The show-window value of the start-up information, or SW_SHOWDEFAULT.
int startupShowCommand();
// GetEnvironmentVariableA: the value's length when it fits (0 when absent or empty);
// the needed size, terminator included, when it does not fit (buffer then unspecified).
unsigned getEnvironmentVariable(const char* name, char* buffer, unsigned capacity);
// SetEnvironmentVariableA: non-zero on success.
int setEnvironmentVariable(const char* name, const char* value);
// GetCurrentDirectoryA: length when it fits; the needed size when it does not
// (nothing written then); 0 on failure.
unsigned currentDirectory(char* buffer, unsigned capacity);
// SetCurrentDirectoryA: 0 on success, non-zero on failure.
int changeDirectory(const char* path);
// dwAvailPhys of GlobalMemoryStatus: at most 2 GiB - 1 in the 32-bit launcher (it is not
// large-address aware), the whole count in the 64-bit one.
unsigned long long availablePhysicalMemory();
// IsWow64Process through its run-time lookup; 0 where the query does not exist, and
// always 0 in the 64-bit launcher, which no 64-bit system runs under WOW64.
int runningUnderWow64();
// Non-zero in the 64-bit build of the launcher: the process runs on 64-bit Windows.
int processIs64Bit();
// GetACP: the code page the system's 8-bit calls speak (65001 is UTF-8).
unsigned ansiCodePage();

// --- Single instance and the child ----------------------------------------------

// CreateMutexA with an inheritable handle, not initially owned. The last-error code
// afterwards tells whether the mutex existed already.
Handle createInstanceMutex(const char* name);
// CreateProcessA without application name, with handle inheritance, the given creation
// flags, the launcher's environment and current directory. commandLine is writable.
// Non-zero on success with *child filled.
int createChildProcess(char* commandLine, unsigned long creationFlags, ChildProcess* child);
// GetExitCodeProcess: the exit code, StillActive while the process runs.
unsigned long processExitCode(Handle process);
// A zero-time wait: non-zero when the process has ended.
int processHasEnded(Handle process);
// WaitForSingleObject without a time limit: returns once the process has ended, or at
// once when the handle cannot be waited for.
void waitForProcessEnd(Handle process);
void closeHandle(Handle handle);

// --- Files ------------------------------------------------------------------------

// The file-status query: 1 when the entry exists (file or folder) with *status filled
// (a folder's size is 0). A bare drive ("C:") and a path ending in a separator not after
// a colon do not exist.
int queryFileStatus(const char* path, FileStatus* status);
// GetShortPathNameA: the short (8.3) form of an existing path into buffer (capacity bytes):
// its length when it fits, the size needed when it does not, 0 on failure. On a volume that
// keeps no short names the path comes back as it is.
unsigned shortPathName(const char* path, char* buffer, unsigned capacity);
// CreateDirectoryA of one folder: 1 on success.
int makeFolder(const char* path);
// Deletes a file; the outcome is not reported.
void deleteFile(const char* path);
// CopyFileA(source, destination, FALSE): non-zero on success.
int copyFile(const char* source, const char* destination);
// GetFileAttributesA: what the path names itself. A symbolic link or a junction (any
// reparse point) is EntryOther whatever it points to.
EntryKind entryKind(const char* path);
// CreateFileA for reading, sharing read access only: while the handle is open the file
// can be read and started as a program, but not deleted, renamed or written. Null on
// failure. The handle is not inheritable; closeHandle releases it.
Handle holdFile(const char* path);
// ReadFile from a held file: the count of bytes read, 0 at its end, -1 on failure.
int readHeldFile(Handle file, char* buffer, unsigned count);
// Opens a file for reading in text mode (see readTextFile): a descriptor, or -1.
int openTextFile(const char* path);
// A read in text mode: count bytes are read, CR LF becomes LF, and a Ctrl+Z byte ends the
// file (neither it nor anything after it is returned, and later reads answer 0). The
// count of bytes kept, or -1.
int readTextFile(int fd, char* buffer, unsigned count);
void closeFile(int fd);
// Wildcard listing: the first entry's bare name goes into name (capacity bytes);
// null when nothing matches. nextListingEntry answers 0 after the last entry.
Listing openListing(const char* pattern, char* name, unsigned capacity);
int nextListingEntry(Listing listing, char* name, unsigned capacity);
void closeListing(Listing listing);

// --- The start-up cache's files and runs (platform/win32_cache.cpp) ----------------------

// The CPUID words that name the processor and what it can do.
const int ProcessorSignatureWords = 8;
// Fills words with CPUID leaf 0 (vendor: ebx, edx, ecx), leaf 1 (eax, ecx, edx) and leaf 7
// (ebx, ecx); a leaf the processor lacks gives zeros.
void processorSignature(unsigned words[ProcessorSignatureWords]);
// GetCurrentProcessId.
unsigned long ownProcessId();
// The file's last-write time in 100 ns steps since 1601 (a FILETIME): 1 with *time set,
// 0 when the path cannot be queried.
int fileWriteTime(const char* path, unsigned long long* time);
// The bytes the user may still write on the volume that holds folder; 0 when unknown.
unsigned long long freeDiskBytes(const char* folder);
// CreateFileA with CREATE_NEW: 1 when a new, empty file now exists there (it is closed).
int createNewFile(const char* path);
// Clears the read-only attribute (runtimes write their archives read-only), then
// DeleteFileA: 1 when the file is gone.
int removeFile(const char* path);
// Clears the read-only attribute and writes the file's data through to the disk
// (FlushFileBuffers), so that a rename behind it never publishes data that a power loss
// could still take: 1 on success.
int flushFileToDisk(const char* path);
// MoveFileExA with MOVEFILE_WRITE_THROUGH and without replacing: fails when destination
// exists, so that of two writers the first one's file stays. 1 on success.
int renameNewFile(const char* source, const char* destination);
// Starts commandLine (writable) with no window and no console, its standard handles on
// the null device and no handle inherited, and waits for its end: 1 with *exitCode set;
// 0 when it could not be started.
int runHiddenProcess(char* commandLine, unsigned long* exitCode);

// --- The debug log stream -----------------------------------------------------------

// A text stream for appending, as fopen(path, "a") gave (created when missing, each LF
// stored as CR LF, buffered until full or closed), but with a handle that a child does
// not inherit; or null. One stream at most is open.
LogStream openLogStream(const char* path);
// Formats into the stream: %s, %d and %% are the forms the log uses; failures are not
// reported.
void writeLogStream(LogStream stream, const char* format, va_list arguments);
void closeLogStream(LogStream stream);

// --- Registry -------------------------------------------------------------------------

// RegOpenKeyExA with KEY_READ in the 64-bit view when view64 is set, else in the 32-bit
// view (on 32-bit Windows the only one): 0 on success. The 32-bit launcher adds
// KEY_WOW64_64KEY for the 64-bit view; the 64-bit launcher, whose own view is the 64-bit
// one, adds KEY_WOW64_32KEY for the 32-bit view instead.
long openRegistryKey(RegistryRoot root, const char* path, int view64, RegKey* key);
// RegEnumKeyExA at index: *length is the capacity on entry and the name's length on
// return; 0 on success.
long enumRegistrySubkey(RegKey key, unsigned index, char* name, unsigned* length);
// RegQueryValueExA: *size is the capacity on entry and the data size on return; 0 on
// success.
long queryRegistryValue(RegKey key, const char* name, unsigned char* data, unsigned* size);
void closeRegistryKey(RegKey key);

// --- User interface --------------------------------------------------------------------

// FindWindowExA over the top-level windows: the next one after `after` (null: the
// first), or null after the last.
Window nextTopLevelWindow(Window after);
// GetWindowTextA.
int windowText(Window window, char* buffer, int capacity);
void showWindow(Window window, int command);
void setForegroundWindow(Window window);
// GetWindowThreadProcessId: the owning process's id.
unsigned long windowProcessId(Window window);
// GetWindowLongA(GWL_STYLE) & WS_VISIBLE.
int windowHasVisibleStyle(Window window);
// EnumWindows: calls visit for each top-level window until it returns 0.
void enumerateTopLevelWindows(int (*visit)(Window window, long extra), long extra);

// The splash window: class "STATIC", WS_EX_TOOLWINDOW, WS_POPUP | SS_BITMAP, at 0, 0
// with default size, no parent, no menu. Null on failure.
Window createSplashWindow(ModuleHandle instance);
// LoadImageA of bitmap resource 1 at its own size; null when there is none.
Bitmap loadSplashBitmap(ModuleHandle instance);
// STM_SETIMAGE: the control shows the bitmap and takes its size.
void setWindowBitmap(Window window, Bitmap bitmap);
void windowRect(Window window, WindowRect* rect);
int screenWidth();
int screenHeight();
// SetWindowPos with SWP_NOSIZE.
void moveWindow(Window window, int x, int y);
void updateWindow(Window window);
// SetTimer(window, 1, 1000, ...): the callback then runs at every tick from the message
// dispatch. Non-zero on success.
int startTimer(Window window, void (*tick)(Window window));
// KillTimer(window, 1).
void stopTimer(Window window);
// GetMessageA, TranslateMessage, DispatchMessageA: 0 once the quit message arrives.
int pumpMessage();
void postQuitMessage();

// --- Console ----------------------------------------------------------------------------

// Writes text to the standard error handle, each LF not after a CR as CR LF, with a line
// end behind a text that lacks one; the outcome is not reported. A console takes the text
// through WriteConsoleW, converted from the texts' code page (its line ends as they are).
void writeStandardError(const char* text);
// From now on Ctrl+C and Ctrl+Break do not end the launcher (a handler that takes them;
// the children's own handling is not changed).
void ignoreConsoleInterrupts();

// MessageBoxA with no owner and MB_OK. iconStyle 0 shows the plain box; an MB_ICON* value
// (config/choices.h, messageIcons) adds that icon and MB_SETFOREGROUND.
void showMessageBox(const char* text, const char* caption, unsigned iconStyle);
// ShellExecuteA "open" with SW_SHOWNORMAL; the outcome is not reported.
void openWebPage(const char* url);

// --- Libraries, threads and the process's identity --------------------------------------

// An entry point of a loaded library, of a type that only the caller knows.
typedef void (*LibraryEntry)();
// The most arguments callLibraryEntry passes.
const int MaxEntryWords = 16;
// PE machine numbers.
const unsigned MachineX86 = 0x14c;    // IMAGE_FILE_MACHINE_I386
const unsigned MachineX64 = 0x8664;   // IMAGE_FILE_MACHINE_AMD64
const unsigned MachineArm64 = 0xaa64; // IMAGE_FILE_MACHINE_ARM64

// The machine the launcher itself is built for, as its PE header names it.
unsigned ownMachine();
// LoadLibraryExA of a full path: the libraries it imports are looked for in its own folder,
// the system folder and the folders added for the process (LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR
// | _SYSTEM32 | _USER_DIRS), never in the executable's folder or the current directory.
// Null on failure (the last-error code tells why).
Library loadLibraryAt(const char* path);
// GetProcAddress: the entry, or null when the library exports no such name.
LibraryEntry libraryEntry(Library library, const char* name);
// Calls entry with the count (at most MaxEntryWords) pointer-sized words as its arguments,
// the first word first, and answers the int it returns. An int, a pointer or a one-byte
// truth value each take one word. The caller's stack pointer is restored after the call,
// so that on 32-bit x86 an entry that removes its own arguments (stdcall) and one that
// leaves them to the caller (cdecl) both return safely.
int callLibraryEntry(LibraryEntry entry, const uintptr_t* words, int count);
// SetCurrentProcessExplicitAppUserModelID with the text in the configuration's encoding;
// shell32 is loaded for it then. 1 on success.
int setAppUserModelId(const char* id);

// A thread's work: setUp(argument), when set, then run(argument). The record stays in
// place while the thread runs.
struct ThreadStart {
    void (*run)(void* argument);
    void* argument;
    int (*setUp)(void* argument);  // null: none; 0 from it ends the thread before run
};
// CreateThread of the record's work, its handle closed at once. With a set-up, startThread
// returns only once the new thread has run it, so that what the set-up creates belongs to
// that thread and its outcome is known: -1 when it answered 0 (run is then not called).
// 1 when the thread was created (and its set-up succeeded), 0 when it was not.
int startThread(ThreadStart* start);
// SetPriorityClass of the launcher's own process: 1 on success.
int setOwnPriorityClass(unsigned long priorityClass);
// SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32 | LOAD_LIBRARY_SEARCH_USER_DIRS):
// from now on the libraries the process loads, and what they import, are looked for in
// the system folder and the folders addDllFolder added, never in the executable's folder
// or the current directory. 1 on success; 0 where the call is missing or fails.
int searchDllsInAddedFolders();
// AddDllDirectory of an absolute folder, in the configuration's encoding: 1 on success.
int addDllFolder(const char* folder);
