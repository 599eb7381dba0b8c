// The fake platform's kernel side: the own module and its resources, the last-error code
// and its system texts, the process surroundings, named mutexes and the child process.
#include <algorithm>
#include <cstring>

#include "simulator/fake_world.h"

namespace fake {

using namespace world;

// --- Module and resources: scripting ------------------------------------------------------

void setModulePath(const std::string& path) {
    w().modulePath = path;
    std::string full;
    // A path that cannot be normalized is still kept as the module path, but no file is added for
    // it.
    if (normalizePath(path, &full)) addFile(full, 50000);
}

const std::string& modulePath() { return w().modulePath; }

// Gives scripting the same handle as ownModule, without passing through failure injection.
ModuleHandle moduleHandle() { return asHandle<PlatformModule>(w().module); }

// The terminator counts as part of the resource: "a=1" is stored as four bytes, and resourceBytes
// reports 4.
void setConfig(unsigned id, const std::string& text) {
    setResource(ResourceTypeData, id, text + std::string(1, '\0'));
}

// The whole entry is replaced, so a load error set earlier by setResourceUnloadable does not carry
// over to the new bytes.
void setResource(unsigned type, unsigned id, const std::string& bytes) {
    Resource resource;
    resource.bytes.assign(bytes.begin(), bytes.end());
    w().resources[{type, id}] = std::move(resource);  // keeps the exact-size block
}

// Creates the entry if there is none, so with a nonzero error resourceBytes answers -1 (present
// but not loadable) and not 0 (not found).
void setResourceUnloadable(unsigned type, unsigned id, unsigned error) {
    w().resources[{type, id}].loadError = error;
}

void removeResource(unsigned type, unsigned id) { w().resources.erase({type, id}); }

// loadSplashBitmap looks for exactly this type and id. The bytes are not parsed there: the size
// comes from the two numbers, copied at loading, so a change affects later loads only.
void setSplashBitmap(int width, int height) {
    setResource(ResourceTypeBitmap, 1, "BM picture");
    w().bitmapWidth = width;
    w().bitmapHeight = height;
}

// --- Last-error code and system texts: scripting ---------------------------------------

unsigned lastErrorCode() { return w().lastError; }

void setLastErrorCode(unsigned code) { w().lastError = code; }

void setSystemMessage(unsigned code, const std::string& text) {
    w().systemMessages[code] = text;
    auto& none = w().noSystemMessage;
    // formatSystemMessage checks this list before the texts, so the code has to leave it or the
    // new text would stay hidden. The erase takes out duplicates too.
    none.erase(std::remove(none.begin(), none.end(), code), none.end());
}

// Wins over a text stored earlier for the same code, until setSystemMessage is called for it
// again.
void setNoSystemMessage(unsigned code) { w().noSystemMessage.push_back(code); }

// Counts texts from formatSystemMessage that freeSystemMessage has not taken back; zero means they
// were all released.
int unfreedSystemMessages() { return static_cast<int>(w().handedOutMessages.size()); }

// --- Process surroundings: scripting --------------------------------------------------------

void setCommandLine(const std::string& commandLine) {
    w().commandLine = commandLine;
    // A flag rather than a test for empty text, so that an empty command line can be scripted
    // without processCommandLine replacing it by the default.
    w().commandLineSet = true;
}

void setStartupShowCommand(int command) { w().showCommand = command; }

// Names match without regard to case. The iterator points into the live list and must be used
// before anything is added or erased.
static std::vector<std::pair<std::string, std::string>>::iterator findVariable(
    const std::string& name) {
    auto& vars = w().environment;
    return std::find_if(vars.begin(), vars.end(),
                        [&](const std::pair<std::string, std::string>& item) {
                            return equalNoCase(item.first, name);
                        });
}

// An existing variable keeps its place and the spelling of its name; "PATH" set over "Path"
// changes the value of "Path".
void setEnv(const std::string& name, const std::string& value) {
    auto found = findVariable(name);
    if (found != w().environment.end())
        found->second = value;
    else
        w().environment.emplace_back(name, value);
}

void unsetEnv(const std::string& name) {
    auto found = findVariable(name);
    if (found != w().environment.end()) w().environment.erase(found);
}

// Returns a copy, with nullopt for a missing variable, so an empty value can be told from an
// absent one.
std::optional<std::string> env(const std::string& name) {
    auto found = findVariable(name);
    if (found == w().environment.end()) return std::nullopt;
    return found->second;
}

const std::vector<std::pair<std::string, std::string>>& environment() { return w().environment; }

void setCurrentDir(const std::string& path) { w().currentDir = path; }

const std::string& currentDir() { return w().currentDir; }

void setAvailableMemory(unsigned long long bytes) { w().memory = bytes; }

// Independent of setProcess64Bit. Either flag is enough to give openRegistryKey its second view.
void setWow64(bool on) { w().wow64 = on; }

void setProcess64Bit(bool on) { w().process64 = on; }

void setAnsiCodePage(unsigned codePage) { w().ansiCodePage = codePage; }

// --- Mutexes and the child: scripting ------------------------------------------------------

// "Local\" names the session's namespace, where plain names live as well.
static std::string mutexIdentity(const std::string& name) {
    // "Local\App" and "App" both become "App" and so collide, while "Global\App" is left whole and
    // stays distinct. The prefix is matched with exact case.
    return name.compare(0, 6, "Local\\") == 0 ? name.substr(6) : name;
}

// Plays a mutex that exists already: no handle is made and nothing is recorded, so createdMutexes
// does not list it.
void addMutex(const std::string& name) { w().mutexes.push_back(mutexIdentity(name)); }

bool mutexExists(const std::string& name) {
    const auto& all = w().mutexes;
    return std::find(all.begin(), all.end(), mutexIdentity(name)) != all.end();
}

// Lists the names as they were passed, prefix included, also those that already existed and the
// empty text of an unnamed mutex.
std::vector<std::string> createdMutexes() {
    std::vector<std::string> names;
    for (const Happening& happening : w().happenings)
        if (happening.what == What::Mutex) names.push_back(happening.text);
    return names;
}

const std::vector<Child>& children() { return w().children; }

void setChildProcessId(unsigned long processId) { w().childProcessId = processId; }

// This is the id the next child will get, not that of the last one. Set to 100, it reads 102 after
// one child, whose process has 100 and whose thread has 101.
unsigned long childProcessId() { return w().childProcessId; }

void beforeChildCreation(std::function<void()> action) {
    w().beforeChildCreation = std::move(action);
}

// createChildProcess copies both settings, so they must be set before the child is created and do
// not change one that exists. A negative tick is raised to 0, because a negative end tick means a
// process that does not end.
void setChildExit(unsigned long exitCode, int atTick) {
    w().childExitCode = exitCode;
    w().childEndTick = atTick < 0 ? 0 : atTick;
}

// Counts completed waits; one that failed or would have hung is not recorded.
int processWaits() { return countOf(What::WaitProcess); }

}  // namespace fake

using namespace fake;
using namespace fake::world;

// --- Module and resources ---------------------------------------------------------

ModuleHandle ownModule() {
    if (injected(Call::OwnModule)) return nullptr;
    return asHandle<PlatformModule>(w().module);
}

// A null module means the process's own, as for the system's module calls.
static bool isOwnModule(ModuleHandle module, const char* call) {
    if (!module) return true;
    return lookup(module, Kind::Module, call) != nullptr;
}

// Returns the length without the terminator, or 0 on failure. For an 8-character path, capacity 9
// returns 8; capacity 8 also returns 8, but with a cut text and an error set. A result equal to
// the capacity therefore marks a cut.
unsigned moduleFileName(ModuleHandle module, char* buffer, unsigned capacity) {
    if (injected(Call::ModuleFileName)) return 0;
    if (!isOwnModule(module, "moduleFileName")) {
        setError(ErrorModNotFound);
        return 0;
    }
    const std::string& path = w().modulePath;
    if (capacity == 0) {
        setError(ErrorInsufficientBuffer);
        return 0;
    }
    copyCut(buffer, capacity, path);
    if (path.size() >= capacity) {  // cut: terminated, the capacity returned
        setError(ErrorInsufficientBuffer);
        return capacity;
    }
    return static_cast<unsigned>(path.size());
}

// Three answers: 1 with data and size filled in, 0 when the module or resource is not found, -1
// when it cannot be loaded. The bytes remain owned by the world and are valid until the resource
// is replaced or removed.
int resourceBytes(ModuleHandle module, unsigned type, unsigned id, const unsigned char** data,
                  unsigned* size) {
    if (injected(Call::ResourceBytes)) return -1;
    if (!isOwnModule(module, "resourceBytes")) {
        setError(ErrorModNotFound);
        return 0;
    }
    auto found = w().resources.find({type, id});
    if (found == w().resources.end()) {
        // Tells the two kinds of absence apart: if another id exists under this type, the name is
        // missing, otherwise the type itself is.
        bool typeKnown = false;
        for (const auto& item : w().resources)
            if (item.first.first == type) typeKnown = true;
        setError(typeKnown ? ErrorResourceNameNotFound : ErrorResourceTypeNotFound);
        return 0;
    }
    if (found->second.loadError) {
        setError(found->second.loadError);
        return -1;
    }
    *data = found->second.bytes.data();
    *size = static_cast<unsigned>(found->second.bytes.size());
    return 1;
}

// --- Last-error code ----------------------------------------------------------------

unsigned lastError() {
    // The outcome of the injection is ignored, since this call has no way to report a failure; the
    // stored code is returned either way.
    injected(Call::LastError);
    return w().lastError;
}

void setLastError(unsigned code) {
    injected(Call::SetLastError);
    w().lastError = code;
}

// Looks first at the codes declared to have no text, then at scripted texts, then falls back to a
// generic sentence. On success the caller holds the text until it passes it to freeSystemMessage;
// on failure *text is null.
int formatSystemMessage(unsigned code, char** text) {
    *text = nullptr;
    if (injected(Call::FormatSystemMessage)) return 0;
    const auto& none = w().noSystemMessage;
    if (std::find(none.begin(), none.end(), code) != none.end()) {
        setError(ErrorMessageNotFound);
        return 0;
    }
    auto scripted = w().systemMessages.find(code);
    std::string description = scripted != w().systemMessages.end()
                                  ? scripted->second
                                  : format("System text for error %u.\r\n", code);
    std::unique_ptr<char[]> copy(new char[description.size() + 1]);
    std::memcpy(copy.get(), description.c_str(), description.size() + 1);
    *text = copy.get();
    // The map owns the block and is keyed by its address. Moving the unique_ptr does not move the
    // characters, so the pointer already given to the caller stays valid.
    w().handedOutMessages[copy.get()] = std::move(copy);
    return 1;
}

void freeSystemMessage(char* text) {
    // An injected failure keeps the text in the map, so unfreedSystemMessages goes on counting it.
    // A null text is ignored.
    if (injected(Call::FreeSystemMessage) || !text) return;
    auto found = w().handedOutMessages.find(text);
    if (found == w().handedOutMessages.end()) {
        misuse("freeSystemMessage: a text formatSystemMessage did not give out (or freed twice)");
        return;
    }
    w().handedOutMessages.erase(found);
    happen(What::FreeDescription);
}

// --- Process surroundings -----------------------------------------------------------------

const char* processCommandLine() {
    injected(Call::ProcessCommandLine);
    // Built anew on each call until a command line is set, so a later setModulePath still shows.
    // The returned pointer holds only until the stored text changes.
    if (!w().commandLineSet) w().commandLine = "\"" + w().modulePath + "\"";
    return w().commandLine.c_str();
}

int startupShowCommand() {
    injected(Call::StartupShowCommand);
    return w().showCommand;
}

unsigned getEnvironmentVariable(const char* name, char* buffer, unsigned capacity) {
    if (injected(Call::GetEnvironmentVariable)) return 0;
    if (!name) {
        setError(ErrorEnvvarNotFound);
        return 0;
    }
    auto found = findVariable(name);
    if (found == w().environment.end()) {
        setError(ErrorEnvvarNotFound);
        return 0;
    }
    const std::string& value = found->second;
    // Too small a buffer is left untouched and the needed size, terminator included, is returned.
    // For "abc", capacity 3 returns 4, while capacity 4 copies the text and returns 3.
    if (value.size() + 1 > capacity) return static_cast<unsigned>(value.size() + 1);
    copyCut(buffer, capacity, value);
    return static_cast<unsigned>(value.size());
}

int setEnvironmentVariable(const char* name, const char* value) {
    if (name) {
        // Recorded before the injection and the checks, so refused attempts appear as well.
        // hasSecond separates a removal (null value) from setting an empty text.
        Happening& attempt = happen(What::SetEnvironment, name);
        attempt.second = value ? value : "";
        attempt.hasSecond = value != nullptr;
    }
    if (injected(Call::SetEnvironmentVariable)) return 0;
    // An empty name, or "=" after the first character, is refused; so is a value past
    // the system's limit for one variable.
    if (!name || !*name || std::strchr(name + 1, '=')) {
        // The search starts at the second character, so "=C:" passes and "A=B" does not. The empty
        // name must be ruled out first, as name + 1 would lie past its terminator.
        setError(ErrorInvalidParameter);
        return 0;
    }
    // A value of exactly 32767 characters is still accepted.
    if (value && std::strlen(value) > 32767) {
        setError(ErrorInvalidParameter);
        return 0;
    }
    // Null removes the variable, and removing one that does not exist is an error; an empty string
    // is stored as a value.
    if (!value) {
        auto found = findVariable(name);
        if (found == w().environment.end()) {
            setError(ErrorEnvvarNotFound);
            return 0;
        }
        w().environment.erase(found);
        return 1;
    }
    setEnv(name, value);
    return 1;
}

unsigned currentDirectory(char* buffer, unsigned capacity) {
    if (injected(Call::CurrentDirectory)) return 0;
    const std::string& dir = w().currentDir;
    // Same rule as getEnvironmentVariable: the size with terminator if the buffer is too small,
    // otherwise the length without it.
    if (dir.size() + 1 > capacity) return static_cast<unsigned>(dir.size() + 1);
    copyCut(buffer, capacity, dir);
    return static_cast<unsigned>(dir.size());
}

// Returns 0 on success and -1 on failure, unlike the neighbouring calls, where 0 stands for
// failure.
int changeDirectory(const char* path) {
    if (path) happen(What::ChangeDirectory, path);
    if (injected(Call::ChangeDirectory)) return -1;
    std::string full;
    if (!path || !normalizePath(path, &full)) {
        setError(ErrorInvalidName);
        return -1;
    }
    // Both the path as given and its normalized form must stay below 260 characters: a short
    // relative path can become too long once it is made full.
    if (std::strlen(path) >= 260 || full.size() >= 260) {
        setError(ErrorFilenameTooLong);
        return -1;
    }
    Entry* entry = findEntry(full);
    if (!entry) {
        std::string parent = parentOf(full);
        // If the parent exists, or there is none, only the last component is missing; otherwise
        // the way to it is missing too, which has its own code.
        setError(parent.empty() || findEntry(parent) ? ErrorFileNotFound : ErrorPathNotFound);
        return -1;
    }
    if (!entry->isFolder) {
        setError(ErrorDirectory);
        return -1;
    }
    // The normalized path is stored, not the caller's spelling.
    w().currentDir = full;
    return 0;
}

unsigned long long availablePhysicalMemory() {
    injected(Call::AvailablePhysicalMemory);
    if (w().process64) return w().memory;
    // A 32-bit process sees at most 0x7FFFFFFF = 2147483647 bytes: with 8 GiB scripted it gets
    // that number, and with 1 GiB the true amount.
    return std::min<unsigned long long>(w().memory, 0x7FFFFFFFull);
}

int processIs64Bit() { return w().process64 ? 1 : 0; }

int runningUnderWow64() {
    if (injected(Call::RunningUnderWow64)) return 0;
    return w().wow64 ? 1 : 0;
}

unsigned ansiCodePage() { return w().ansiCodePage; }

// --- Single instance and the child --------------------------------------------------------

Handle createInstanceMutex(const char* name) {
    if (injected(Call::CreateInstanceMutex)) return nullptr;
    std::string text = name ? name : "";
    // "App\One" is refused, while "Global\One" and "Local\One" pass. The prefixes are compared
    // with exact case.
    if (text.find('\\') != std::string::npos && text.compare(0, 7, "Global\\") != 0 &&
        text.compare(0, 6, "Local\\") != 0) {
        setError(ErrorPathNotFound);  // a namespace that does not exist
        return nullptr;
    }
    if (text.size() > 260) {
        setError(ErrorFilenameTooLong);
        return nullptr;
    }
    // A handle is returned even if the name exists already, so a caller learns of another instance
    // only from the last-error code, read before another call changes it.
    Handle handle = asHandle<PlatformHandle>(newHandle(Kind::Mutex, 0));
    if (!text.empty() && mutexExists(text)) {
        setError(ErrorAlreadyExists);
    } else {
        if (!text.empty()) w().mutexes.push_back(mutexIdentity(text));
        // Clears an older code, which could otherwise be mistaken for ErrorAlreadyExists.
        setError(ErrorSuccess);
    }
    happen(What::Mutex, text);
    return handle;
}

// The program at the head of a command line: the quoted text, or up to the first blank.
static std::string programOf(const std::string& commandLine) {
    if (!commandLine.empty() && commandLine[0] == '"') {
        size_t end = commandLine.find('"', 1);
        // For "C:\a b.exe" in quotes the closing quote is at 11, so 10 characters from position 1
        // are taken, blank included. Without a closing quote the rest of the line is the program.
        return commandLine.substr(1, end == std::string::npos ? std::string::npos : end - 1);
    }
    // A line that starts with a blank gives an empty program, which createChildProcess refuses;
    // without a blank the whole line is taken.
    size_t end = commandLine.find_first_of(" \t");
    return commandLine.substr(0, end);
}

int createChildProcess(char* commandLine, unsigned long creationFlags, ChildProcess* child) {
    if (injected(Call::CreateChildProcess)) return 0;
    if (w().beforeChildCreation) {
        std::function<void()> action;
        // Swapped out before it runs, so it fires once and may itself register a new action. It
        // runs before the checks and the file lookup, so it can still change what they see. An
        // injected failure above leaves it in place.
        action.swap(w().beforeChildCreation);
        action();
    }
    if (!commandLine || !child) {
        setError(ErrorInvalidParameter);
        return 0;
    }
    std::string text = commandLine;
    if (text.size() > 32766) {
        setError(ErrorFilenameTooLong);
        return 0;
    }
    std::string program = programOf(text), full;
    if (program.empty() || !normalizePath(program, &full)) {
        setError(program.empty() ? ErrorFileNotFound : ErrorInvalidName);
        return 0;
    }
    Entry* entry = findEntry(full);
    // The exact name is tried first. "C:\tool" then falls back to "C:\tool.exe", but "C:\tool.v2"
    // does not, because its name has a dot.
    if (!entry && nameOf(full).find('.') == std::string::npos) entry = findEntry(full + ".exe");
    if (!entry) {
        setError(ErrorFileNotFound);
        return 0;
    }
    if (entry->isFolder) {
        setError(ErrorAccessDenied);
        return 0;
    }
    World& world = w();
    // A snapshot of directory and environment at creation, so later changes by the parent do not
    // alter what children() reports.
    Child record;
    record.commandLine = text;
    record.creationFlags = creationFlags;
    record.currentDir = world.currentDir;
    record.environment = world.environment;
    record.processId = world.childProcessId;
    record.threadId = world.childProcessId + 1;
    world.childProcessId += 2;  // a further child gets the next ids
    // Both handles carry the index of the same Process entry, which must be taken before that
    // entry is appended.
    int index = static_cast<int>(world.processes.size());
    world.processes.push_back(Process{world.childEndTick, world.childExitCode});
    child->process = asHandle<PlatformHandle>(newHandle(Kind::Process, index));
    child->thread = asHandle<PlatformHandle>(newHandle(Kind::Thread, index));
    child->processId = record.processId;
    child->threadId = record.threadId;
    world.children.push_back(std::move(record));
    // The child was appended just above, so its index is the size less one.
    happen(What::Spawn).child = world.children.size() - 1;
    return 1;
}

// The pointer goes into the process list and is good only until another child is created. A
// refused handle sets the last-error code.
static const Process* processOf(Handle process, const char* call) {
    HandleRecord* record = lookup(process, Kind::Process, call);
    if (!record) {
        setError(ErrorInvalidHandle);
        return nullptr;
    }
    return &w().processes[static_cast<size_t>(record->index)];
}

static bool hasEnded(const Process& process) {
    // A negative end tick means not ended, whatever the clock says. With end tick 5 at tick 3 the
    // process still runs, but after waitForProcessEnd it counts as ended although the clock still
    // shows 3.
    return process.endTick >= 0 && (process.waitedFor || w().ticks >= process.endTick);
}

unsigned long processExitCode(Handle process) {
    if (injected(Call::ProcessExitCode)) return 0;  // as the seam answers a failed query
    const Process* found = processOf(process, "processExitCode");
    if (!found) return 0;
    return hasEnded(*found) ? found->exitCode : StillActive;
}

int processHasEnded(Handle process) {
    if (injected(Call::ProcessHasEnded)) return 1;  // a failed wait counts as ended
    const Process* found = processOf(process, "processHasEnded");
    // An unknown handle also counts as ended, so a loop polling this call stops.
    if (!found) return 1;
    return hasEnded(*found) ? 1 : 0;
}

void waitForProcessEnd(Handle process) {
    if (injected(Call::WaitForProcessEnd)) return;  // a failed wait returns at once
    HandleRecord* record = lookup(process, Kind::Process, "waitForProcessEnd");
    if (!record) {
        setError(ErrorInvalidHandle);
        return;
    }
    Process& waited = w().processes[static_cast<size_t>(record->index)];
    if (waited.endTick < 0) {
        w().hung = true;  // the real wait would never return
        return;
    }
    // The wait is marked as done without running any ticks, so timers and scripted actions do not
    // advance while it lasts.
    waited.waitedFor = true;
    happen(What::WaitProcess);
}

void closeHandle(Handle handle) {
    if (injected(Call::CloseHandle) || !handle) return;
    // Just these four kinds are closed here; registry keys have closeRegistryKey.
    HandleRecord* record =
        lookupAny(handle, {Kind::Process, Kind::Thread, Kind::Mutex, Kind::HeldFile}, "closeHandle");
    if (!record) {
        setError(ErrorInvalidHandle);
        return;
    }
    // The record stays in the table, marked closed, and its kind and index are still read below.
    record->open = false;
    if (record->kind == Kind::HeldFile) {
        releaseHeldFile(record->index);
        happen(What::CloseHeld);
        return;
    }
    happen(record->kind == Kind::Process  ? What::CloseProcess
           : record->kind == Kind::Thread ? What::CloseThread
                                          : What::CloseMutex);
}
