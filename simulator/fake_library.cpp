// The fake's libraries, threads and process identity: scripted libraries with entries of
// the test's own, host libraries through dlopen for the tests that call a real runtime,
// threads that run when the test says so, and the AppUserModelID.
#include <dlfcn.h>

#include "simulator/fake.h"
#include "simulator/fake_world.h"

namespace fake {

using namespace world;

static const unsigned ErrorBadExeFormat = 193;
static const unsigned ErrorProcNotFound = 127;

void setOwnMachine(unsigned machine) { w().ownMachine = machine; }

// Finds the record for a path or adds one. An empty file is put there when nothing exists, because
// loadLibraryAt refuses a path without an entry. A path that does not normalize is used as given.
static LibraryRecord& libraryFor(const std::string& path) {
    std::string full;
    if (!normalizePath(path, &full)) full = path;
    if (!findEntry(full)) addFile(full, std::string());
    for (LibraryRecord& record : w().libraries)
        if (record.key == keyOf(full)) return record;
    w().libraries.push_back(LibraryRecord());
    w().libraries.back().key = keyOf(full);
    return w().libraries.back();
}

void addLibrary(const std::string& path, const std::vector<std::pair<std::string, LibraryEntry>>& exports) {
    libraryFor(path).exports = exports;
}

// Lets any existing file load with these exports. They are copied into a file's record on its
// first load, so a second call here does not change libraries already known.
void setAnyFileLibrary(const std::vector<std::pair<std::string, LibraryEntry>>& exports) {
    w().anyFileLoads = true;
    w().anyFileExports = exports;
}

void setHostLibrary(const std::string& path, const std::string& hostPath) { libraryFor(path).hostPath = hostPath; }

std::vector<std::string> loadedLibraries() {
    std::vector<std::string> out;
    for (const Happening& happening : w().happenings)
        if (happening.what == What::LibraryLoad) out.push_back(happening.text);
    return out;
}

// The last id set wins; no value means that none was set, which differs from an empty id.
std::optional<std::string> appUserModelId() {
    std::optional<std::string> id;
    for (const Happening& happening : w().happenings)
        if (happening.what == What::AppUserModelId) id = happening.text;
    return id;
}

int threadsStarted() { return countOf(What::ThreadStart); }

void runStartedThreads() {
    std::vector<ThreadStart*> started;
    // Emptied before the first thread runs, so a thread that starts another does not change the
    // list being walked. The new one waits for the next call.
    started.swap(w().threads);
    for (ThreadStart* start : started) start->run(start->argument);
}

}  // namespace fake

using namespace fake;
using namespace fake::world;

unsigned ownMachine() {
    injected(Call::OwnMachine);
    return w().ownMachine;
}

Library loadLibraryAt(const char* path) {
    if (injected(Call::LoadLibraryAt)) return nullptr;
    std::string full;
    Entry* entry = normalizePath(path, &full) ? findEntry(full) : nullptr;
    if (!entry || entry->isFolder) {
        setError(ErrorModNotFound);
        return nullptr;
    }
    // A library with a record of its own, scripted or from an earlier load, keeps its exports; the
    // ones for any file are for the rest.
    int known = 0;
    for (const LibraryRecord& record : w().libraries) known = known || record.key == keyOf(full);
    if (!known && w().anyFileLoads) libraryFor(full).exports = w().anyFileExports;
    for (size_t i = 0; i < w().libraries.size(); i++) {
        LibraryRecord& record = w().libraries[i];
        if (record.key != keyOf(full)) continue;
        // The host library is opened on the first load and its handle is kept, so later loads
        // share it. RTLD_NOW makes an unresolved symbol fail here rather than in the middle of a
        // later call.
        if (!record.hostPath.empty() && !record.host) {
            record.host = dlopen(record.hostPath.c_str(), RTLD_NOW | RTLD_LOCAL);
            if (!record.host) {
                setError(ErrorModNotFound);
                return nullptr;
            }
        }
        happen(What::LibraryLoad, path);
        // The handle carries the record's position in the list. Loading a library twice gives two
        // handles to one record and two entries in loadedLibraries.
        return asHandle<PlatformLibrary>(newHandle(Kind::Library, static_cast<int>(i)));
    }
    // The file exists but was never made a library, so it fails as a file of the wrong format and
    // not as a missing one.
    setError(ErrorBadExeFormat);
    return nullptr;
}

LibraryEntry libraryEntry(Library library, const char* name) {
    if (injected(Call::LookUpLibraryEntry)) return nullptr;
    HandleRecord* handle = lookup(library, Kind::Library, "libraryEntry");
    if (!handle) {
        setError(ErrorInvalidHandle);
        return nullptr;
    }
    const LibraryRecord& record = w().libraries[static_cast<size_t>(handle->index)];
    // The host's own symbol comes first. A name that it lacks falls through to the scripted
    // exports, so a test can add entries to a real library.
    if (record.host) {
        // The conversion POSIX defines for what dlsym answers.
        if (void* symbol = dlsym(record.host, name)) return reinterpret_cast<LibraryEntry>(symbol);
    }
    for (const auto& entry : record.exports)
        if (entry.first == name) return entry.second;
    setError(ErrorProcNotFound);
    return nullptr;
}

// The host's calling convention leaves the arguments to the caller, so words beyond the
// count the entry takes are harmless.
typedef int (*SixteenWords)(uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t,
                            uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t,
                            uintptr_t, uintptr_t);
static_assert(MaxEntryWords == 16, "the call passes sixteen words");

int callLibraryEntry(LibraryEntry entry, const uintptr_t* words, int count) {
    // The count is checked before the copy below, which would otherwise run past the array.
    // Sixteen words are still accepted.
    if (injected(Call::CallLibraryEntry) || count < 0 || count > MaxEntryWords || !entry) return -1;
    // Unused words are passed as zero. Inside this function the array hides the w() that gives the
    // world elsewhere.
    uintptr_t w[MaxEntryWords] = {};
    for (int i = 0; i < count; i++) w[i] = words[i];
    return reinterpret_cast<SixteenWords>(entry)(w[0], w[1], w[2], w[3], w[4], w[5], w[6], w[7], w[8], w[9],
                                                 w[10], w[11], w[12], w[13], w[14], w[15]);
}

int setAppUserModelId(const char* id) {
    if (injected(Call::SetAppUserModelId)) return 0;
    happen(What::AppUserModelId, id);
    return 1;
}

// Returns 0 when the thread cannot start, -1 when its setUp fails and 1 when it is queued. setUp
// runs at once, on the caller's thread, while run waits for runStartedThreads. The pointer is kept
// until then, so start and its argument must live that long.
int startThread(ThreadStart* start) {
    if (injected(Call::StartThread)) return 0;
    // Recorded before setUp, so threadsStarted also counts a thread whose setUp failed.
    happen(What::ThreadStart);
    if (start->setUp && !start->setUp(start->argument)) return -1;
    w().threads.push_back(start);
    return 1;
}

int setOwnPriorityClass(unsigned long priorityClass) {
    if (injected(Call::SetOwnPriorityClass)) return 0;
    // Kept as decimal text, so a class of 32 is recorded as "32".
    happen(What::Priority, std::to_string(priorityClass));
    return 1;
}

int searchDllsInAddedFolders() {
    if (injected(Call::SearchDllsInAddedFolders)) return 0;
    happen(What::DllSearch);
    return 1;
}

// The folder is recorded as given and is not looked up, so one that does not exist is accepted
// too.
int addDllFolder(const char* folder) {
    if (injected(Call::AddDllFolder)) return 0;
    happen(What::DllFolder, folder);
    return 1;
}
