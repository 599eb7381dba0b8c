// The host side of the platform seam: an in-memory Windows world that unit tests script
// before a launch and inspect afterwards. fake*.cpp implement every call of platform.h
// over it, with the system's own result and last-error conventions.
//
// The world starts (and after reset() starts again) as:
//   module "C:\App\run.exe" (the file exists, 50000 bytes); command line "\"C:\App\run.exe\"";
//   show command 10 (SW_SHOWDEFAULT); current directory "C:\Start"; folders "C:\", "C:\App",
//   "C:\Start"; no environment variables; 512 MiB free; not WOW64; screen 1280 x 1024;
//   no resources; no mutexes; no windows; no registry keys; last-error code 0; the child
//   gets process id 4242 and thread id 4243 and never ends; the launcher's own process id
//   is 1000; the launcher is built for x86; no libraries; nothing recorded, no failures
//   scripted.
//
// Conventions of the fake's calls:
//   - Paths are Windows paths: case-insensitive, "\" or "/" as separator, repeated
//     separators collapsed, "." and ".." resolved, a trailing separator ignored; a path
//     without a drive is taken relative to the current directory.
//   - A failing call sets the last-error code the system would set (named at each call
//     in fake*.cpp); the registry calls return their error instead, as the system does.
//   - Handles are opaque numbers. Using a handle that was closed, or one the fake never
//     gave out, is recorded in misuses() (the fixture expects none); a null handle fails
//     like the system's invalid handle (error 6, or 1400 for windows) and is not misuse.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace fake {

// Every platform call, one kind per function of platform.h, for failure injection
// and call counts. The one list of kinds: X(name) gives the enumerator and its name.
#define PRAVONIX_FAKE_CALLS(X) \
    X(OwnModule) X(ModuleFileName) X(ResourceBytes) \
    X(LastError) X(SetLastError) X(FormatSystemMessage) X(FreeSystemMessage) \
    X(ProcessCommandLine) X(StartupShowCommand) \
    X(GetEnvironmentVariable) X(SetEnvironmentVariable) \
    X(CurrentDirectory) X(ChangeDirectory) X(AvailablePhysicalMemory) X(RunningUnderWow64) \
    X(CreateInstanceMutex) X(CreateChildProcess) X(ProcessExitCode) X(ProcessHasEnded) \
    X(CloseHandle) \
    X(QueryFileStatus) X(ShortPathName) X(MakeFolder) X(DeleteFile) X(CopyFile) \
    X(OpenTextFile) X(ReadTextFile) X(CloseFile) \
    X(OpenListing) X(NextListingEntry) X(CloseListing) \
    X(EntryKind) X(HoldFile) X(ReadHeldFile) \
    X(OpenLogStream) X(WriteLogStream) X(CloseLogStream) \
    X(OpenRegistryKey) X(EnumRegistrySubkey) X(QueryRegistryValue) X(CloseRegistryKey) \
    X(NextTopLevelWindow) X(WindowText) X(ShowWindow) X(SetForegroundWindow) X(WindowProcessId) \
    X(WindowHasVisibleStyle) X(EnumerateTopLevelWindows) \
    X(CreateSplashWindow) X(LoadSplashBitmap) X(SetWindowBitmap) X(WindowRect) X(ScreenWidth) \
    X(ScreenHeight) X(MoveWindow) X(UpdateWindow) X(StartTimer) X(StopTimer) X(PumpMessage) \
    X(PostQuitMessage) X(ShowMessageBox) X(OpenWebPage) \
    X(WaitForProcessEnd) X(WriteStandardError) X(IgnoreConsoleInterrupts) \
    X(ProcessorSignature) X(OwnProcessId) X(FileWriteTime) X(FreeDiskBytes) X(CreateNewFile) \
    X(RemoveFile) X(FlushFileToDisk) X(RenameNewFile) X(RunHiddenProcess) \
    X(OwnMachine) X(LoadLibraryAt) X(LookUpLibraryEntry) X(CallLibraryEntry) X(SetAppUserModelId) \
    X(StartThread) X(SetOwnPriorityClass) X(SearchDllsInAddedFolders) X(AddDllFolder)
enum class Call {
#define PRAVONIX_FAKE_CALL_KIND(name) name,
    PRAVONIX_FAKE_CALLS(PRAVONIX_FAKE_CALL_KIND)
#undef PRAVONIX_FAKE_CALL_KIND
    Count  // number of kinds, not a call
};
// The kind's name as written in the list ("CopyFile"), for printing table rows.
const char* callName(Call kind);

// Puts the whole world back to the start state above.
void reset();

// --- Failure injection ----------------------------------------------------------------
// Calls are counted per kind from reset(); the nth call is the one that makes the count n.
// A failed call returns what the system returns on failure (null, 0, -1, or for the
// registry the error itself), sets the last-error code to `error` (not for the registry
// calls), and otherwise has no effect: a failed close leaves its handle open, a failed
// showMessageBox shows nothing, a failed startTimer starts no timer. Where the seam turns
// a failure into a value, the fake answers that value: processExitCode 0,
// processHasEnded 1, pumpMessage 0, windowRect all zero, windowText "".
// LastError, SetLastError, ProcessCommandLine, StartupShowCommand,
// AvailablePhysicalMemory, PostQuitMessage and OwnMachine cannot fail in the system; injection has no
// effect on them.

// The nth call of the kind (1-based) fails with error, once.
void failCall(Call kind, int nth, unsigned error);
// Every call of the kind from the nth on fails with error.
void failCallsFrom(Call kind, int nth, unsigned error);
// Calls of the kind made since reset(), failed ones included.
int callCount(Call kind);

// --- What happened -------------------------------------------------------------------
// The fake records each happening once, in one ordered record of typed entries. Every view
// below is read from that record: the event texts here, and the typed lists and counts
// further on (createdMutexes(), children(), registryOpens(), windowInfo()'s shows and
// moves, standardErrorText(), messageBoxes(), openedUrls(), processWaits(), ...). The
// views that are lists are computed when asked for: keep the result, not a reference
// into it, across further calls.
//
// The event texts, in order, so tests can check the order of effects:
//   "box"                  showMessageBox (details in messageBoxes())
//   "url:<url>"            openWebPage
//   "free-description"     freeSystemMessage of a text formatSystemMessage gave out
//   "log-open:<path>"      openLogStream succeeded (path as given)
//   "log-close"            closeLogStream
//   "mutex:<name>"         createInstanceMutex succeeded
//   "spawn:<command line>" createChildProcess succeeded
//   "close-thread", "close-process", "close-mutex"   closeHandle of such a handle
//   "mkdir:<path>", "delete:<path>", "copy:<source> -> <destination>"   attempts, as given
//   "hold:<path>"          holdFile succeeded (path as given); "close-held" its closeHandle
//   "chdir:<path>"         changeDirectory attempt, as given
//   "setenv:<name>=<value>" setEnvironmentVariable attempt (value "(null)" for none)
//   "splash-create", "splash-bitmap", "splash-move:<x>,<y>", "splash-show:<command>",
//   "splash-update"        calls on the splash window
//   "show:<title>:<command>", "foreground:<title>", "move:<title>:<x>,<y>",
//   "update:<title>", "bitmap:<title>"               the same calls on other windows
//   "timer-start", "timer-stop", "quit", "tick:<n>"  timer and message loop
//   "wait-process"         waitForProcessEnd returned after the child's end
//   "stderr"               writeStandardError (the text in standardErrorText())
//   "interrupts-ignored"   ignoreConsoleInterrupts
//   "create:<path>", "remove:<path>", "flush:<path>", "rename:<source> -> <destination>"
//                          the start-up cache's file calls, attempts, as given
//   "hidden-run:<command line>"   runHiddenProcess attempt
//   "library-load:<path>"  loadLibraryAt succeeded (path as given)
//   "app-id:<id>"          setAppUserModelId succeeded
//   "thread-start"         startThread succeeded (with a set-up: whatever it answered)
//   "priority:<class>"     setOwnPriorityClass succeeded (the class in decimal)
//   "dll-search"           searchDllsInAddedFolders succeeded
//   "dll-folder:<path>"    addDllFolder succeeded (path as given)
// Registry opens, text file and listing opens and misuses have no event text.
std::vector<std::string> events();
// The events that begin with prefix, in order.
std::vector<std::string> eventsWithPrefix(const std::string& prefix);
// Wrong uses of handles (double closes, use after close, handles never given out).
std::vector<std::string> misuses();

// --- Module and resources ------------------------------------------------------------
// A missing module or file name: failCall(Call::OwnModule / Call::ModuleFileName, ...).

// Sets the launcher's own path; also creates that file (50000 bytes) and its folders.
void setModulePath(const std::string& path);
const std::string& modulePath();
// The module handle ownModule() answers, without counting a call.
ModuleHandle moduleHandle();
// Configuration value id: RT_RCDATA resource id holding text and one NUL byte.
void setConfig(unsigned id, const std::string& text);
// Any resource with exactly these bytes (no terminator added).
void setResource(unsigned type, unsigned id, const std::string& bytes);
// The resource exists but cannot be loaded: resourceBytes answers -1 with this error.
void setResourceUnloadable(unsigned type, unsigned id, unsigned error);
void removeResource(unsigned type, unsigned id);
// Bitmap resource 1 with the picture's size; loadSplashBitmap answers it.
void setSplashBitmap(int width, int height);

// --- Last-error code and system texts --------------------------------------------------
// Read and set the code without counting a platform call.
unsigned lastErrorCode();
void setLastErrorCode(unsigned code);
// The description formatSystemMessage gives for code. Default for every code:
// "System text for error <code>.\r\n".
void setSystemMessage(unsigned code, const std::string& text);
// formatSystemMessage fails for code (no description; last error 317).
void setNoSystemMessage(unsigned code);
// Texts handed out by formatSystemMessage and not yet freed.
int unfreedSystemMessages();

// --- Process surroundings --------------------------------------------------------------
void setCommandLine(const std::string& commandLine);
void setStartupShowCommand(int command);
// Variables have case-insensitive names and keep the case of their first setting.
void setEnv(const std::string& name, const std::string& value);
void unsetEnv(const std::string& name);
std::optional<std::string> env(const std::string& name);
// The process's variables as they stand, in the order of their first setting.
const std::vector<std::pair<std::string, std::string>>& environment();
// Sets the current directory directly (no check that it exists).
void setCurrentDir(const std::string& path);
const std::string& currentDir();
// What availablePhysicalMemory answers, held to 2 GiB - 1 bytes: GlobalMemoryStatus reports
// no more to a 32-bit program that is not large-address aware, as the launcher is not.
// The 64-bit launcher (setProcess64Bit) gets the whole count.
void setAvailableMemory(unsigned long long bytes);
void setWow64(bool on);
// The process is the 64-bit launcher: processIs64Bit answers 1, both registry views are
// there, and the free memory is not held. Give it without setWow64: no 64-bit process
// runs under WOW64.
void setProcess64Bit(bool on);
// What ansiCodePage answers; 1252 unless set.
void setAnsiCodePage(unsigned codePage);

// --- Mutexes -----------------------------------------------------------------------------
// A mutex of that name exists already, as if another process held it. Names are
// case-sensitive; an empty name is an unnamed mutex that never exists already.
void addMutex(const std::string& name);
bool mutexExists(const std::string& name);
// Names given to createInstanceMutex, in order, failed calls excluded.
std::vector<std::string> createdMutexes();

// --- The child process -----------------------------------------------------------------
// createChildProcess checks that the program at the head of the command line (quoted,
// or up to the first blank) exists as a file, else it fails with error 2; a command line
// of more than 32766 characters fails with error 206.
struct Child {
    std::string commandLine;     // exactly as given
    unsigned long creationFlags;
    std::string currentDir;      // the launcher's current directory at the start
    std::vector<std::pair<std::string, std::string>> environment;  // the inherited variables
    unsigned long processId;
    unsigned long threadId;
};
// The children in the order they started. A child's record is kept apart from the
// record of happenings, which names it: references to it stay valid until reset().
const std::vector<Child>& children();
// Ids for the next child (thread id is processId + 1). Windows of the child are added
// with this id before the launch.
void setChildProcessId(unsigned long processId);
unsigned long childProcessId();
// The child ends with exitCode when tick atTick begins (0: it has ended before the
// first tick). Until then processExitCode is StillActive and processHasEnded 0. An
// exitCode of 259 makes a child that really ended but reads as still active.
// waitForProcessEnd lets the child's time pass without ticks: the child has ended when it
// returns. A child that never ends would block the real wait for ever: the fake then sets
// hung() and returns.
void setChildExit(unsigned long exitCode, int atTick);
// Runs action once, at the start of the next createChildProcess: what another process
// does just before the system creates the child.
void beforeChildCreation(std::function<void()> action);
// waitForProcessEnd calls that waited for a child (failed ones not counted).
int processWaits();
// Process, thread, mutex and held-file handles given out and not closed.
int openHandleCount();

// --- Files and folders -------------------------------------------------------------------
// Both create missing parent folders. A file added with only a size reads as that many
// zero bytes. Re-adding an entry replaces it in place (its listing position is kept).
void addFolder(const std::string& path);
void addFile(const std::string& path, unsigned long long size);
void addFile(const std::string& path, const std::string& content);
void removeEntry(const std::string& path);  // a folder with everything below it
// shortPathName answers shortPath for the entry at path, which must exist; an entry
// without one is answered with its own full path, as a volume without short names does.
void setShortPath(const std::string& path, const std::string& shortPath);
bool fileExists(const std::string& path);    // a file, not a folder
bool folderExists(const std::string& path);
unsigned long long fileSize(const std::string& path);  // 0 when absent
// The file's bytes as stored (a log keeps its CR LF); empty when absent.
std::string fileContent(const std::string& path);
// The file is in use: deleteFile leaves it (error 32) and copyFile cannot replace it.
void lockFile(const std::string& path);
// The entry (a folder when absent) becomes a reparse point: a symbolic link or a
// junction. The fake lets it point to itself: queries, listings and deletions see it as
// before, and only entryKind tells it apart.
void makeReparsePoint(const std::string& path);
// Held-file handles open on the file (holdFile): while there are any, deleteFile leaves
// it (error 32) and copyFile cannot replace it.
int fileHolds(const std::string& path);
// Opening the path fails with error (openTextFile, openLogStream, copyFile from or onto
// it); the file is created empty when it is not there yet.
void setUnopenable(const std::string& path, unsigned error);
// Nothing in the folder can be created, replaced or deleted (makeFolder, copyFile,
// deleteFile, openLogStream of a new file fail with error 5, access denied); appending to
// a file already there still works.
void denyWrites(const std::string& folder);
// Entries directly in folder, in listing order, by bare name.
std::vector<std::string> folderEntries(const std::string& folder);
// Counts of descriptors, listings and log streams opened since reset, and still open.
int textFilesOpened();
int textFilesOpen();
int listingsOpened();
int listingsOpen();
int logStreamsOpened();
int logStreamsOpen();
int logStreamCloses();

// --- The start-up cache's surroundings -------------------------------------------------
// A file's last-write time (fileWriteTime); 0 for files whose time was never set.
void setFileWriteTime(const std::string& path, unsigned long long time);
// The file is read-only, as a runtime writes its archives: deleteFile and copyFile onto it
// fail with error 5; removeFile and flushFileToDisk clear the attribute first.
void setReadOnly(const std::string& path);
// What processorSignature answers (missing words are 0); all zeros unless set.
void setProcessorSignature(const std::vector<unsigned>& words);
// What freeDiskBytes answers for any folder that exists; 16 GiB unless set.
void setFreeDiskBytes(unsigned long long bytes);
// runHiddenProcess calls run(commandLine) for the exit code; by default a run does nothing
// and ends with 0. run may change the world (add the files a runtime would write).
void onHiddenRun(std::function<unsigned long(const std::string& commandLine)> run);
// The command lines runHiddenProcess was given, in order, failed calls included.
std::vector<std::string> hiddenRuns();

// --- Registry ----------------------------------------------------------------------------
// Two trees: the 32-bit view (a 32-bit process's default view) and the 64-bit view. On
// 64-bit Windows (under WOW64, or for the 64-bit launcher) the view64 flag of
// openRegistryKey picks the tree; otherwise both flags read the 32-bit view, as on 32-bit
// Windows, and keys added only to View64 are out of reach.
enum View { View32 = 1, View64 = 2, BothViews = 3 };
// Creates the key and its missing parents; subkeys enumerate in order of creation.
void addRegistryKey(RegistryRoot root, const std::string& path, View view = View32);
// Sets a value (creating the key); name "" is the key's default value.
void setRegistryValue(RegistryRoot root, const std::string& path, const std::string& name,
                      const std::string& bytes, View view = View32);
// A string value: the text followed by one NUL byte, or without it.
void setRegistryString(RegistryRoot root, const std::string& path, const std::string& name,
                       const std::string& text, View view = View32,
                       bool terminated = true);
struct RegistryOpen {
    RegistryRoot root;
    std::string path;   // as given
    bool view64;        // the flag as given
    long result;        // 0 on success
};
// Every openRegistryKey call, failed ones included, in order.
std::vector<RegistryOpen> registryOpens();
int registryKeysOpen();  // opened successfully and not closed

// --- Windows ------------------------------------------------------------------------------
// A top-level window, appended to the end of the list that nextTopLevelWindow and
// enumerateTopLevelWindows walk. The splash window is put at the front when created.
Window addWindow(const std::string& title, unsigned long processId, bool visible);
// The window gets its visible style when tick atTick begins.
void showWindowAtTick(Window window, int atTick);
struct WindowInfo {
    std::string title;
    unsigned long processId = 0;
    bool visible = false;
    bool isSplash = false;
    std::vector<int> showCommands;          // every showWindow command, in order
    int foregroundCalls = 0;
    WindowRect rect = {0, 0, 0, 0};
    bool hasBitmap = false;
    std::vector<std::pair<int, int>> moves; // every moveWindow position
    int updates = 0;
};
// The window's state; a default WindowInfo for a handle that is no window.
WindowInfo windowInfo(Window window);
Window foregroundWindow();  // null when setForegroundWindow never succeeded
Window splashWindow();      // the window createSplashWindow made, or null
void setScreenSize(int width, int height);
// Splash windows created since reset (more than one is a fault of the caller).
int splashWindowsCreated();

// --- Timer and message loop ---------------------------------------------------------------
// pumpMessage: 0 once for a posted quit message (consumed); otherwise, while the timer
// runs, one tick: the tick counter advances, the scripted changes for that tick apply,
// the callback runs, and it returns 1. With neither a quit message nor a timer the real
// loop would block for ever: the fake sets hung() and returns 0. So does a loop that
// passes 10000 ticks.
int ticks();  // ticks dispatched since reset
bool hung();
bool timerRunning();
bool quitPosted();  // a quit message waits
// Runs action when tick atTick begins, after the scripted child and window changes.
void atTick(int atTick, std::function<void()> action);
// While a message box is shown and the timer runs, this many ticks are dispatched from
// the box's own modal loop (default 0), as Windows does; they stop early at a quit.
void setTicksDuringMessageBox(int count);

// --- Console ----------------------------------------------------------------------------------
// Everything writeStandardError wrote since reset, with its line ends as the system's side
// writes them.
std::string standardErrorText();
// ignoreConsoleInterrupts was called.
bool consoleInterruptsIgnored();

// --- Message boxes and web pages ------------------------------------------------------------
struct MessageBox {
    std::string text;
    std::string caption;
    unsigned iconStyle;  // as showMessageBox was given it: 0, or an MB_ICON* value
};
std::vector<MessageBox> messageBoxes();
std::vector<std::string> openedUrls();

// --- Libraries, threads and the process's identity ---------------------------------------
// What ownMachine answers (MachineX86 unless set).
void setOwnMachine(unsigned machine);
// The file at path (created with 0 bytes when missing; give it PE header bytes with addFile
// for a test of the machine check) loads as a library that exports these entries.
// loadLibraryAt fails with error 126 for a path that is no file, and with error 193
// (not a valid image) for a file that is no library.
void addLibrary(const std::string& path, const std::vector<std::pair<std::string, LibraryEntry>>& exports);
// The file at path (created when missing) loads as the host's shared library at hostPath,
// through dlopen, and its entries are the host library's (dlsym): a host test calls a real
// library through the launcher's own code. Only a test names one; nothing else loads host
// code.
void setHostLibrary(const std::string& path, const std::string& hostPath);
// From now on every file that addLibrary and setHostLibrary did not name loads as a
// library that exports these entries (`pravonix preview`, which has the runtime's files but
// runs none of their code).
void setAnyFileLibrary(const std::vector<std::pair<std::string, LibraryEntry>>& exports);
// The libraries loaded, by the path loadLibraryAt was given, in order.
std::vector<std::string> loadedLibraries();
// The ID setAppUserModelId set last; none when it was never set.
std::optional<std::string> appUserModelId();
// startThread records its start and runs nothing but the record's set-up, at once: a test
// runs the started threads' work, in order, when it chooses (each once).
int threadsStarted();
void runStartedThreads();

}  // namespace fake
