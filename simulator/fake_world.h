// The fake platform's world: the state that fake.h scripts and the fake*.cpp files
// share. Only those files include this header.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "simulator/fake.h"

namespace fake {
namespace world {

// Error codes the fake sets, as the system would.
const unsigned ErrorFileNotFound = 2;
const unsigned ErrorPathNotFound = 3;
const unsigned ErrorAccessDenied = 5;
const unsigned ErrorInvalidHandle = 6;
const unsigned ErrorNoMoreFiles = 18;
const unsigned ErrorSharingViolation = 32;
const unsigned ErrorInvalidParameter = 87;
const unsigned ErrorInvalidName = 123;
const unsigned ErrorModNotFound = 126;
const unsigned ErrorEnvvarNotFound = 203;
const unsigned ErrorMoreData = 234;
const unsigned ErrorNoMoreItems = 259;
const unsigned ErrorDirectory = 267;
const unsigned ErrorMessageNotFound = 317;
const unsigned ErrorInvalidWindowHandle = 1400;
const unsigned ErrorInvalidTimerHandle = 1402;
const unsigned ErrorResourceTypeNotFound = 1813;
const unsigned ErrorResourceNameNotFound = 1814;

const int TickCap = 10000;
const unsigned long OwnProcessId = 1000;

enum class Kind { Module, Process, Thread, Mutex, Window, Bitmap, RegKey, Log, Listing, HeldFile, Library };

struct HandleRecord {
    Kind kind;
    bool open;
    int index;  // into the kind's own table
};

struct Resource {
    // Held in a block of exactly their size, so that a sanitized build catches a read
    // one byte past data that carry no terminator.
    std::vector<unsigned char> bytes;
    unsigned loadError = 0;  // non-zero: present but cannot be loaded
};

struct Entry {
    std::string path;  // full path in the case it was created with
    bool isFolder = false;
    unsigned long long size = 0;
    bool hasContent = false;  // false: size zero bytes
    std::string content;
    bool locked = false;
    bool reparsePoint = false;
    int holds = 0;  // held-file handles open on it
    unsigned unopenError = 0;
    bool denyWrites = false;
    long long order = 0;  // listing position
    std::string hostPath;  // non-empty: the content is this host file's, read on first use
    unsigned long long writeTime = 0;  // fileWriteTime's answer (a FILETIME)
    bool readOnly = false;  // as a runtime leaves its archives
    std::string shortPath;  // shortPathName's answer; empty: the full path itself
};

struct Rule {
    Call kind;
    int nth;
    bool onwards;
    unsigned error;
};

struct Process {
    int endTick;  // -1: never ends
    unsigned long exitCode;
    bool waitedFor = false;  // a waitForProcessEnd returned: the child has ended
};

struct Fd {
    std::string key;
    std::string content;  // the bytes at the open, when the file had content
    bool hasContent;
    unsigned long long size;
    unsigned long long position;
    bool endOfFile;  // a Ctrl-Z was met
    bool open;
};

struct HeldFile {
    std::string key;
    unsigned long long position;
};

struct ListingRecord {
    std::vector<std::string> names;
    size_t next;
};

// A library that loadLibraryAt can load: scripted entries, or a host library's.
struct LibraryRecord {
    std::string key;  // of its file
    std::vector<std::pair<std::string, LibraryEntry>> exports;
    std::string hostPath;  // non-empty: loaded with dlopen, entries by dlsym
    void* host = nullptr;  // the dlopen handle once loaded (never closed: a runtime stays)
};

struct RegNode {
    std::string name;
    std::vector<int> children;
    std::vector<std::pair<std::string, std::string>> values;
};

// A window's state. What was done to it (shows, moves, updates, foreground calls) is in
// the record of happenings, and windowInfo() gathers it from there.
struct WindowRecord {
    std::string title;
    unsigned long processId = 0;
    bool visible = false;
    bool isSplash = false;
    WindowRect rect = {0, 0, 0, 0};
    bool hasBitmap = false;
    int visibleAtTick = -1;
};

struct BitmapRecord {
    int width, height;
};

// What happened, one kind per entry of the record of happenings. The kinds up to
// InterruptsIgnored have a text in events(); the last ones are seen only through their
// own views (registryOpens(), textFilesOpened(), listingsOpened(), misuses()). The start-up
// cache's kinds (CreateFile to HiddenRun) and the library's (LibraryLoad to ThreadStart) come
// behind InterruptsIgnored and have texts too.
enum class What {
    MessageBox, WebPage, FreeDescription, LogOpen, LogClose, Mutex, Spawn,
    CloseThread, CloseProcess, CloseMutex, MakeFolder, DeleteFile, CopyFile, Hold, CloseHeld,
    ChangeDirectory, SetEnvironment, SplashCreate, Show, Foreground, Move, Update, Bitmap,
    TimerStart, TimerStop, Quit, Tick, WaitProcess, StandardError, InterruptsIgnored,
    CreateFile, RemoveFile, Flush, Rename, HiddenRun,
    LibraryLoad, AppUserModelId, ThreadStart, Priority, DllSearch, DllFolder,
    RegistryOpen, TextFileOpen, ListingOpen, Misuse
};

// One entry of the record: its kind and the data of that kind, recorded once. Every view
// of what happened (the event texts and the typed lists and counts of fake.h) is read
// from the record, so they cannot disagree.
struct Happening {
    What what;
    // The text the call was given: the path (LogOpen, MakeFolder, DeleteFile, Hold,
    // ChangeDirectory, TextFileOpen), the listing's pattern, the copy's source, the mutex
    // name, the URL, the variable's name, the box's text; for StandardError the text as
    // the console stores it; for Misuse what was wrong.
    std::string text;
    // The copy's destination, the variable's value, the box's caption.
    std::string second;
    bool hasSecond = true;  // SetEnvironment: false when the call gave no value
    uintptr_t window = 0;   // SplashCreate and the calls on a window: the window
    int x = 0, y = 0;       // Show: the command in x; Move: the position; Tick: its number in x;
                            // MessageBox: the icon style in x
    fake::RegistryOpen registry{RegLocalMachine, "", false, 0};  // RegistryOpen
    size_t child = 0;       // Spawn: the child's place in World::children
};

struct World {
    // handles
    std::map<uintptr_t, HandleRecord> handles;
    uintptr_t nextHandle = 0x100;
    // what happened, in order: the one record of it
    std::vector<Happening> happenings;
    // failure injection
    int counts[static_cast<int>(Call::Count)] = {};
    std::vector<Rule> rules;
    // module and resources
    std::string modulePath;
    uintptr_t module = 0;
    std::map<std::pair<unsigned, unsigned>, Resource> resources;
    int bitmapWidth = 100, bitmapHeight = 100;
    // errors
    unsigned lastError = 0;
    std::map<unsigned, std::string> systemMessages;
    std::vector<unsigned> noSystemMessage;
    std::map<const char*, std::unique_ptr<char[]>> handedOutMessages;
    // surroundings
    std::string commandLine;
    bool commandLineSet = false;
    int showCommand = 10;
    std::vector<std::pair<std::string, std::string>> environment;
    std::string currentDir;
    unsigned long long memory = 512ull << 20;
    bool wow64 = false;
    bool process64 = false;  // the 64-bit launcher (on 64-bit Windows, never under WOW64)
    unsigned ansiCodePage = 1252;
    // mutexes and children
    std::vector<std::string> mutexes;
    // The children started, each named by its Spawn happening: the only store of them,
    // kept apart so that references to a child stay as valid as before.
    std::vector<Child> children;
    std::vector<Process> processes;
    unsigned long childProcessId = 4242;
    int childEndTick = -1;
    unsigned long childExitCode = 0;
    std::function<void()> beforeChildCreation;
    // the start-up cache's surroundings
    unsigned processor[ProcessorSignatureWords] = {};
    unsigned long long freeDisk = 16ull << 30;
    std::function<unsigned long(const std::string&)> hiddenRun;
    // files
    std::map<std::string, Entry> entries;  // by key (upper-case full path)
    // Folders mapped from the host whose listing is read when something first looks into
    // them (simulator/host_folders.cpp registers them), by key: each lister adds the
    // folder's entries to the world, once.
    std::map<std::string, std::vector<std::function<void()>>> pendingListings;
    long long nextOrder = 0;
    std::map<int, Fd> fds;
    int nextFd = 3;
    std::vector<ListingRecord> listings;
    std::vector<HeldFile> heldFiles;
    std::vector<std::string> logs;  // the key of each log stream's file
    // registry: nodes[0..9] are the roots, tree * 5 + root
    std::vector<RegNode> nodes;
    std::vector<int> keyNodes;  // the node of each key handle
    // windows
    std::vector<uintptr_t> windowOrder;
    std::map<uintptr_t, WindowRecord> windows;
    std::vector<BitmapRecord> bitmaps;
    uintptr_t foreground = 0;
    uintptr_t splash = 0;
    int screenWidth = 1280, screenHeight = 1024;
    // timer and loop
    bool timerRunning = false;
    uintptr_t timerWindow = 0;
    void (*timerTick)(Window window) = nullptr;
    bool quitPosted = false;
    int ticks = 0;
    bool hung = false;
    std::multimap<int, std::function<void()>> tickActions;
    int ticksDuringBox = 0;
    int boxDepth = 0;
    // libraries, threads, identity
    unsigned ownMachine = MachineX86;
    std::vector<LibraryRecord> libraries;
    bool anyFileLoads = false;  // setAnyFileLibrary: with these exports
    std::vector<std::pair<std::string, LibraryEntry>> anyFileExports;
    std::vector<ThreadStart*> threads;  // started and not yet run
};

World& w();
void resetFiles();
// A held-file handle was closed: its file takes deletions and replacements again.
void releaseHeldFile(int index);
void resetRegistry();

// Shared by the fake's file calls (fake_files.cpp, fake_cache.cpp). systemPath checks a
// path a call was given as the system would (limit: the longest full path accepted);
// writableParent gives the folder a new entry goes into, or sets the error; missingError
// is the error for a path that names nothing; existingEntry is the entry a call's path
// names, its full path in *full, or null with the error set (a refused path or nothing).
bool systemPath(const char* path, std::string* full, unsigned limit = 260, bool wildcards = false);
Entry* writableParent(const std::string& full);
unsigned missingError(const std::string& full);
Entry* existingEntry(const char* path, std::string* full);

// Counts the call; true when it must fail. The last-error code is then set to the
// scripted error, except for the registry calls, which return it (*error).
bool injected(Call kind, unsigned* error = nullptr);
void setError(unsigned code);
// Appends a happening of that kind to the record and answers it, for its data.
Happening& happen(What what);
Happening& happen(What what, const std::string& text);
// Happenings of the kind recorded since reset().
int countOf(What what);
void misuse(const std::string& text);

uintptr_t newHandle(Kind kind, int index);
template <class T>
T* asHandle(uintptr_t id) {
    return reinterpret_cast<T*>(id);
}
// The open record of a handle of that kind, or null. A handle that was closed, was never
// given out or has another kind is recorded as misuse; a null handle is not.
HandleRecord* lookup(const void* handle, Kind kind, const char* call);
HandleRecord* lookupAny(const void* handle, std::initializer_list<Kind> kinds, const char* call);

// Copies text into buffer (capacity bytes), cut to capacity - 1 characters; nothing
// when capacity is 0.
void copyCut(char* buffer, unsigned capacity, const std::string& text);
std::string upper(const std::string& text);
bool equalNoCase(const std::string& a, const std::string& b);
std::string format(const char* pattern, ...);

// Paths. normalizePath gives the full path ("C:\App\run.exe", "C:\" for a root) or
// false for an empty path or one with characters Windows refuses (wildcards allowed in
// the last component when wildcards is set).
bool normalizePath(const std::string& path, std::string* full, bool wildcards = false);
std::string keyOf(const std::string& full);
std::string parentOf(const std::string& full);  // empty for a root
std::string nameOf(const std::string& full);
// Looks the entry up, after listing every folder on its path that is still pending.
Entry* findEntry(const std::string& full);
// The folder (a full path) gets its entries from lister when first looked into.
void addPendingListing(const std::string& full, std::function<void()> lister);
// Lists the pending folders on the path down to key, and key itself when it is one.
void listPendingAlong(const std::string& key);
// Reads the content of an entry backed by a host file (see hostPath) into the entry: at
// most its size and at most kHostContentLimit bytes.
const unsigned long long kHostContentLimit = 16ull << 20;
void loadHostContent(Entry* entry);
// The entries directly in the folder with that key, in listing order.
std::vector<const Entry*> childrenOf(const std::string& folderKey);
bool wildcardMatch(const std::string& pattern, const std::string& name);
// Creates the folder chain down to full (which becomes a folder).
void ensureFolders(const std::string& full);

// The window loop's one tick.
void runTick();

}  // namespace world
}  // namespace fake
