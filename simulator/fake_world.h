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

enum class Kind { Module, Process, Thread, Mutex, Window, Bitmap, RegKey, Log, Listing, HeldFile };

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

struct RegNode {
    std::string name;
    std::vector<int> children;
    std::vector<std::pair<std::string, std::string>> values;
};

struct WindowRecord {
    WindowInfo info;
    int visibleAtTick = -1;
};

struct BitmapRecord {
    int width, height;
};

struct World {
    // handles
    std::map<uintptr_t, HandleRecord> handles;
    uintptr_t nextHandle = 0x100;
    std::vector<std::string> events;
    std::vector<std::string> misuses;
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
    unsigned ansiCodePage = 1252;
    // mutexes and children
    std::vector<std::string> mutexes;
    std::vector<std::string> createdMutexes;
    std::vector<Child> children;
    std::vector<Process> processes;
    unsigned long childProcessId = 4242;
    int childEndTick = -1;
    unsigned long childExitCode = 0;
    std::function<void()> beforeChildCreation;
    // files
    std::map<std::string, Entry> entries;  // by key (upper-case full path)
    long long nextOrder = 0;
    std::map<int, Fd> fds;
    int nextFd = 3;
    std::vector<ListingRecord> listings;
    std::vector<HeldFile> heldFiles;
    std::vector<std::string> logs;  // the key of each log stream's file
    int textFilesOpened = 0, listingsOpened = 0, logStreamsOpened = 0, logStreamCloses = 0;
    // registry: nodes[0..9] are the roots, tree * 5 + root
    std::vector<RegNode> nodes;
    std::vector<int> keyNodes;  // the node of each key handle
    std::vector<RegistryOpen> registryOpens;
    // windows
    std::vector<uintptr_t> windowOrder;
    std::map<uintptr_t, WindowRecord> windows;
    std::vector<BitmapRecord> bitmaps;
    uintptr_t foreground = 0;
    uintptr_t splash = 0;
    int splashesCreated = 0;
    int screenWidth = 1280, screenHeight = 1024;
    // timer and loop
    bool timerRunning = false;
    uintptr_t timerWindow = 0;
    void (*timerTick)(Window window) = nullptr;
    bool quitPosted = false;
    int ticks = 0;
    bool hung = false;
    int processWaits = 0;
    std::string standardError;     // what writeStandardError wrote, as the system stores it
    bool interruptsIgnored = false;
    std::multimap<int, std::function<void()>> tickActions;
    int ticksDuringBox = 0;
    int boxDepth = 0;
    // boxes and pages
    std::vector<MessageBox> boxes;
    std::vector<std::string> urls;
};

World& w();
void resetFiles();
// A held-file handle was closed: its file takes deletions and replacements again.
void releaseHeldFile(int index);
void resetRegistry();

// Counts the call; true when it must fail. The last-error code is then set to the
// scripted error, except for the registry calls, which return it (*error).
bool injected(Call kind, unsigned* error = nullptr);
void setError(unsigned code);
void event(const std::string& text);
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
Entry* findEntry(const std::string& full);
// Reads the content of an entry backed by a host file (see hostPath) into the entry.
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
