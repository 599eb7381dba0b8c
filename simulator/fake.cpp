// The fake platform's core: the one world, its reset, failure injection, the record of
// happenings and its event texts, the handle table, and the Windows path rules the other
// parts share.
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <algorithm>

#include "simulator/fake_world.h"

namespace fake {
namespace world {

// The one world that the other functions here read and change. ready is set before reset() runs
// because reset() itself calls w(); set afterwards, the nested call would start another reset()
// without end.
World& w() {
    static World theWorld;
    static bool ready = false;
    if (!ready) {  // a test that never calls reset() still meets the start state
        ready = true;
        reset();
    }
    return theWorld;
}

// Kinds for which a failure rule has no effect: injected() still counts their calls but returns
// before it looks at the rules.
static bool cannotFail(Call kind) {
    return kind == Call::LastError || kind == Call::SetLastError || kind == Call::OwnMachine ||
           kind == Call::ProcessCommandLine || kind == Call::StartupShowCommand ||
           kind == Call::AvailablePhysicalMemory || kind == Call::PostQuitMessage;
}

// The registry calls report an error as their return value, so injected() hands the code over
// through its error argument and leaves the last-error value as it was.
static bool returnsItsError(Call kind) {
    return kind == Call::OpenRegistryKey || kind == Call::EnumRegistrySubkey ||
           kind == Call::QueryRegistryValue || kind == Call::CloseRegistryKey;
}

// Counts this call and tells whether a rule makes it fail. The count comes first, so it takes in
// calls that cannot fail and calls that are made to fail, and callCount() reports them too. error
// may be null when the caller does not need the code.
bool injected(Call kind, unsigned* error) {
    int count = ++w().counts[static_cast<int>(kind)];
    if (cannotFail(kind)) return false;
    for (const Rule& rule : w().rules) {
        if (rule.kind != kind) continue;
        // Counts start at 1. With nth 2, a failCall() rule hits the second call alone, while a
        // failCallsFrom() rule hits the second, the third and those after. When several rules fit,
        // the one added first decides the error.
        if (rule.onwards ? count >= rule.nth : count == rule.nth) {
            if (error) *error = rule.error;
            if (!returnsItsError(kind)) w().lastError = rule.error;
            return true;
        }
    }
    return false;
}

void setError(unsigned code) { w().lastError = code; }

// Appends a record and returns the stored one, not a copy, so that the caller can fill in further
// fields such as the window, x or second text.
Happening& happen(What what) {
    Happening happening;
    happening.what = what;
    w().happenings.push_back(std::move(happening));
    return w().happenings.back();
}

Happening& happen(What what, const std::string& text) {
    Happening& happening = happen(what);
    happening.text = text;
    return happening;
}

int countOf(What what) {
    int count = 0;
    for (const Happening& happening : w().happenings)
        if (happening.what == what) count++;
    return count;
}

// Misuse goes into the same record as the other happenings but has no event text: misuses() shows
// it, events() does not.
void misuse(const std::string& text) { happen(What::Misuse, text); }

// Numbers only rise until the next reset(), so a closed handle's number is not given out again and
// lookupAny() can tell a closed handle from an unknown one. index is kept in the record for
// whoever looks the handle up.
uintptr_t newHandle(Kind kind, int index) {
    uintptr_t id = w().nextHandle;
    w().nextHandle += 4;
    w().handles[id] = HandleRecord{kind, true, index};
    return id;
}

// The open record behind handle when its kind is one of kinds, else null. A null handle gives null
// silently; an unknown, wrongly typed or closed one is also recorded as a misuse under the name in
// call. The kind is checked before the open state, so a closed handle of another kind is reported
// for its kind.
HandleRecord* lookupAny(const void* handle, std::initializer_list<Kind> kinds, const char* call) {
    if (!handle) return nullptr;
    uintptr_t id = reinterpret_cast<uintptr_t>(handle);
    auto found = w().handles.find(id);
    if (found == w().handles.end()) {
        misuse(format("%s: handle %#lx was never given out", call, static_cast<unsigned long>(id)));
        return nullptr;
    }
    if (std::find(kinds.begin(), kinds.end(), found->second.kind) == kinds.end()) {
        misuse(format("%s: handle %#lx is of another kind", call, static_cast<unsigned long>(id)));
        return nullptr;
    }
    if (!found->second.open) {
        misuse(format("%s: handle %#lx was closed", call, static_cast<unsigned long>(id)));
        return nullptr;
    }
    return &found->second;
}

HandleRecord* lookup(const void* handle, Kind kind, const char* call) {
    return lookupAny(handle, {kind}, call);
}

// Copies what fits and always ends it with a NUL, unless capacity is 0, when the buffer is not
// touched. "hello" into 4 bytes gives "hel".
void copyCut(char* buffer, unsigned capacity, const std::string& text) {
    if (capacity == 0) return;
    size_t length = std::min<size_t>(text.size(), capacity - 1);
    std::copy(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(length), buffer);
    buffer[length] = 0;
}

std::string upper(const std::string& text) {
    std::string out = text;
    // The cast to unsigned char is needed because toupper is undefined for negative values, which
    // a plain char above 127 can be.
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

bool equalNoCase(const std::string& a, const std::string& b) { return upper(a) == upper(b); }

// printf-style text, cut at 511 characters by the size of the buffer.
std::string format(const char* pattern, ...) {
    va_list arguments;
    va_start(arguments, pattern);
    char buffer[512];
    vsnprintf(buffer, sizeof buffer, pattern, arguments);
    va_end(arguments);
    return buffer;
}

// --- Paths ------------------------------------------------------------------------------

static bool isLetter(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }

// The upper-case drive of the current directory, or "C:" when that directory does not begin with a
// drive letter.
static std::string currentDrive() {
    const std::string& dir = w().currentDir;
    if (dir.size() >= 2 && dir[1] == ':' && isLetter(dir[0])) return upper(dir.substr(0, 2));
    return "C:";
}

// Checks one path component. Control characters and < > : " | are refused in any case; * and ?
// pass only with wildcards. Slashes need no check, since normalizePath() has already split at
// them.
static bool validComponent(const std::string& part, bool wildcards) {
    for (char c : part) {
        unsigned char u = static_cast<unsigned char>(c);
        if (u < 32 || c == '<' || c == '>' || c == ':' || c == '"' || c == '|') return false;
        if ((c == '*' || c == '?') && !wildcards) return false;
    }
    return true;
}

// Turns a path into the absolute form that the entry functions expect: backslashes only, an
// upper-case drive, no "." or ".." and no trailing backslash except on a root. The letter case of
// the components is kept. It returns false for an empty path or a bad component, and *full is
// written only on success.
bool normalizePath(const std::string& path, std::string* full, bool wildcards) {
    if (path.empty()) return false;
    std::string p = path;
    std::replace(p.begin(), p.end(), '/', '\\');
    std::string prefix;  // "C:" or "\\" for a network path
    std::string rest;
    // A drive without a following backslash is relative. With the current directory C:\Start,
    // "c:a" becomes C:\Start\a and "C:" alone becomes C:\Start, while "D:a" becomes D:\a because
    // no directory is remembered for other drives.
    if (p.size() >= 2 && p[1] == ':' && isLetter(p[0])) {
        prefix = upper(p.substr(0, 2));
        rest = p.substr(2);
        if (rest.empty() || rest[0] != '\\') {
            // Relative to the current directory when that is on the same drive.
            if (currentDrive() == prefix && w().currentDir.size() > 2)
                rest = w().currentDir.substr(2) + "\\" + rest;
            else
                rest = "\\" + rest;
        }
    } else if (p.size() >= 2 && p[0] == '\\' && p[1] == '\\') {
        prefix = "\\\\";
        rest = p.substr(2);
    } else if (p[0] == '\\') {
        prefix = currentDrive();
        rest = p;
    } else {
        prefix = currentDrive();
        std::string dir = w().currentDir.size() > 2 ? w().currentDir.substr(2) : "";
        rest = dir + "\\" + p;
    }
    std::vector<std::string> parts;
    size_t start = 0;
    // Empty parts, from doubled or trailing backslashes, are dropped along with ".". A ".." at the
    // root has nothing to remove and is ignored, so C:\..\a gives C:\a.
    while (start <= rest.size()) {
        size_t end = rest.find('\\', start);
        if (end == std::string::npos) end = rest.size();
        std::string part = rest.substr(start, end - start);
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = end + 1;
    }
    // Only the components left after resolving ".." are checked, and wildcards are accepted in the
    // last one alone: C:\a\*.jar passes, C:\*\a does not.
    for (size_t i = 0; i < parts.size(); i++)
        if (!validComponent(parts[i], wildcards && i + 1 == parts.size())) return false;
    // The network prefix already ends in a backslash, while a drive needs one added. A path
    // without components therefore still comes out as a root such as "C:\".
    std::string out = prefix == "\\\\" ? prefix : prefix + "\\";
    for (size_t i = 0; i < parts.size(); i++) {
        if (i) out += '\\';
        out += parts[i];
    }
    *full = out;
    return true;
}

// The map key of a path. Upper-casing it makes lookups ignore case, while the entry's own path
// keeps the spelling it was given.
std::string keyOf(const std::string& full) { return upper(full); }

// The parent of a normalized path, or "" for a root, which is what ends the recursion in
// ensureFolders(). C:\a\b gives C:\a, and C:\a gives "C:\" with its backslash, the form in which a
// drive's root is stored.
std::string parentOf(const std::string& full) {
    size_t slash = full.find_last_of('\\');
    if (slash == std::string::npos || slash + 1 == full.size()) return "";  // a root
    if (slash == 2 && full[1] == ':') return full.substr(0, 3);
    if (slash < 2) return "";
    return full.substr(0, slash);
}

std::string nameOf(const std::string& full) {
    size_t slash = full.find_last_of('\\');
    return slash == std::string::npos ? full : full.substr(slash + 1);
}

// Runs the listers waiting for one folder, each a single time, since the folder's item is erased
// before they run.
static void listPending(const std::string& key) {
    auto found = w().pendingListings.find(key);
    if (found == w().pendingListings.end()) return;
    // Taken out first: listing the folder adds its entries, which looks them up again.
    std::vector<std::function<void()>> listers = std::move(found->second);
    w().pendingListings.erase(found);
    for (const std::function<void()>& lister : listers) lister();
}

// Runs the waiting listers of each folder on the way to key, then of key itself: for C:\A\B these
// are "C:\", C:\A and C:\A\B. Going from the outside in matters, because an outer lister may
// register one for a folder further down, which the same walk then still meets. key must already
// be in keyOf() form.
void listPendingAlong(const std::string& key) {
    if (w().pendingListings.empty()) return;
    for (size_t slash = key.find('\\');; slash = key.find('\\', slash + 1)) {
        // A slash at position 2 is the one behind the drive, and it is kept so that the root is
        // looked up as "C:\" and not as "C:".
        listPending(slash == std::string::npos ? key : key.substr(0, slash == 2 ? 3 : slash));
        if (slash == std::string::npos) return;
    }
}

// Puts off filling a folder until a lookup reaches it or something below it. Several listers for
// one folder run in the order they were added.
void addPendingListing(const std::string& full, std::function<void()> lister) {
    w().pendingListings[keyOf(full)].push_back(std::move(lister));
}

// Looks a normalized path up regardless of case, after running the listers along it, so even a
// plain lookup can add entries to the world. Null when there is no such entry.
Entry* findEntry(const std::string& full) {
    listPendingAlong(keyOf(full));
    auto found = w().entries.find(keyOf(full));
    return found == w().entries.end() ? nullptr : &found->second;
}

// The direct children of a folder, in the order their entries were made. folderKey must be in
// keyOf() form. The test for an empty parent keeps roots from counting as children of "".
std::vector<const Entry*> childrenOf(const std::string& folderKey) {
    listPendingAlong(folderKey);
    std::vector<const Entry*> out;
    for (const auto& item : w().entries)
        if (keyOf(parentOf(item.second.path)) == folderKey && !parentOf(item.second.path).empty())
            out.push_back(&item.second);
    std::sort(out.begin(), out.end(),
              [](const Entry* a, const Entry* b) { return a->order < b->order; });
    return out;
}

// Matches a whole name against a pattern, ignoring case: ? stands for exactly one character, * for
// any run, even an empty one.
bool wildcardMatch(const std::string& pattern, const std::string& name) {
    if (pattern == "*.*") return true;  // the old form of "everything"
    std::string p = upper(pattern), n = upper(name);
    size_t pi = 0, ni = 0, starP = std::string::npos, starN = 0;
    while (ni < n.size()) {
        if (pi < p.size() && (p[pi] == '?' || p[pi] == n[ni])) {
            pi++;
            ni++;
        } else if (pi < p.size() && p[pi] == '*') {
            // Remembers this star and first lets it match nothing; the name position is kept so
            // that the star can grow later.
            starP = pi++;
            starN = ni;
        } else if (starP != std::string::npos) {
            // On a mismatch the latest star takes one more character and matching resumes behind
            // it. For "*.jar" and "a.b.jar", the first dot matches but j meets b, so the star
            // grows until it covers "a.b". Going back to the latest star is enough, because an
            // earlier one could gain nothing by growing.
            pi = starP + 1;
            ni = ++starN;
        } else {
            return false;
        }
    }
    while (pi < p.size() && p[pi] == '*') pi++;
    // The name is used up here, so only a pattern that is used up too, apart from trailing stars,
    // is a match.
    return pi == p.size();
}

// Makes the folder and its missing parents, parents first, so that they get the lower order
// numbers. full must be normalized. The findEntry() call also runs waiting listers, so a folder
// that one of them adds is found here and not overwritten.
void ensureFolders(const std::string& full) {
    std::string parent = parentOf(full);
    if (!parent.empty()) ensureFolders(parent);
    Entry* entry = findEntry(full);
    if (entry) {
        if (!entry->isFolder) {  // a file in the way becomes the folder
            entry->isFolder = true;
            entry->size = 0;
            entry->hasContent = false;
            entry->content.clear();
        }
        return;
    }
    Entry folder;
    folder.path = full;
    folder.isFolder = true;
    folder.order = w().nextOrder++;
    w().entries[keyOf(full)] = folder;
}

}  // namespace world

using namespace world;

// Indexed by a Call's number, so the names must stand in the same order as the enum's values.
static const char* const callNames[] = {
#define PRAVONIX_FAKE_CALL_NAME(name) #name,
    PRAVONIX_FAKE_CALLS(PRAVONIX_FAKE_CALL_NAME)
#undef PRAVONIX_FAKE_CALL_NAME
};

const char* callName(Call kind) {
    int index = static_cast<int>(kind);
    return index >= 0 && index < static_cast<int>(Call::Count) ? callNames[index] : "?";
}

// Replaces the world's whole content: rules, counts, happenings, handles, entries and waiting
// listers go, so pointers to them must not be kept across a reset. Handle numbers start over as
// well, and the module takes the first, so a handle kept from before may match a new one.
void reset() {
    w() = World();
    World& world = w();
    world.module = newHandle(Kind::Module, 0);
    world.currentDir = "C:\\Start";
    resetFiles();
    resetRegistry();
    setModulePath("C:\\App\\run.exe");
    addFolder("C:\\Start");
}

// Makes one call of a kind fail with error. nth counts from the last reset(), not from here: after
// three calls have been made, 4 means the next one, and a number already passed has no effect.
void failCall(Call kind, int nth, unsigned error) {
    w().rules.push_back(Rule{kind, nth, false, error});
}

// Like failCall(), but the failure lasts from the nth call until reset(); nth 1 fails each call of
// the kind.
void failCallsFrom(Call kind, int nth, unsigned error) {
    w().rules.push_back(Rule{kind, nth, true, error});
}

// Calls of a kind since the last reset(), failed ones included; 0 for a value outside the enum.
int callCount(Call kind) {
    int index = static_cast<int>(kind);
    return index >= 0 && index < static_cast<int>(Call::Count) ? w().counts[index] : 0;
}

// How the event texts name a window: the splash by its role, any other by its title.
static std::string windowEvent(const char* what, const Happening& happening) {
    auto found = w().windows.find(happening.window);  // windows stay until reset()
    if (found != w().windows.end() && found->second.isSplash) return std::string("splash-") + what;
    return std::string(what) + ":" + (found != w().windows.end() ? found->second.title : "");
}

// The happening's event text (fake.h lists them); false for the kinds that have none.
static bool eventText(const Happening& happening, std::string* text) {
    const std::string& given = happening.text;
    switch (happening.what) {
        case What::MessageBox: *text = "box"; return true;
        case What::WebPage: *text = "url:" + given; return true;
        case What::FreeDescription: *text = "free-description"; return true;
        case What::LogOpen: *text = "log-open:" + given; return true;
        case What::LogClose: *text = "log-close"; return true;
        case What::Mutex: *text = "mutex:" + given; return true;
        case What::Spawn: *text = "spawn:" + w().children[happening.child].commandLine; return true;
        case What::CloseThread: *text = "close-thread"; return true;
        case What::CloseProcess: *text = "close-process"; return true;
        case What::CloseMutex: *text = "close-mutex"; return true;
        case What::MakeFolder: *text = "mkdir:" + given; return true;
        case What::DeleteFile: *text = "delete:" + given; return true;
        case What::CopyFile: *text = "copy:" + given + " -> " + happening.second; return true;
        case What::Hold: *text = "hold:" + given; return true;
        case What::CloseHeld: *text = "close-held"; return true;
        case What::ChangeDirectory: *text = "chdir:" + given; return true;
        // A removed variable shows as "(null)", which keeps it apart from one set to empty text,
        // where nothing follows the "=".
        case What::SetEnvironment:
            *text = "setenv:" + given + "=" + (happening.hasSecond ? happening.second : "(null)");
            return true;
        case What::SplashCreate: *text = "splash-create"; return true;
        case What::Show: *text = windowEvent("show", happening) + ":" + std::to_string(happening.x); return true;
        case What::Foreground: *text = windowEvent("foreground", happening); return true;
        case What::Move:
            *text = windowEvent("move", happening) + ":" + std::to_string(happening.x) + "," +
                    std::to_string(happening.y);
            return true;
        case What::Update: *text = windowEvent("update", happening); return true;
        case What::Bitmap: *text = windowEvent("bitmap", happening); return true;
        case What::TimerStart: *text = "timer-start"; return true;
        case What::TimerStop: *text = "timer-stop"; return true;
        case What::Quit: *text = "quit"; return true;
        case What::Tick: *text = "tick:" + std::to_string(happening.x); return true;
        case What::WaitProcess: *text = "wait-process"; return true;
        case What::StandardError: *text = "stderr"; return true;
        case What::InterruptsIgnored: *text = "interrupts-ignored"; return true;
        case What::CreateFile: *text = "create:" + given; return true;
        case What::RemoveFile: *text = "remove:" + given; return true;
        case What::Flush: *text = "flush:" + given; return true;
        case What::Rename: *text = "rename:" + given + " -> " + happening.second; return true;
        case What::HiddenRun: *text = "hidden-run:" + given; return true;
        case What::LibraryLoad: *text = "library-load:" + given; return true;
        case What::AppUserModelId: *text = "app-id:" + given; return true;
        case What::ThreadStart: *text = "thread-start"; return true;
        case What::Priority: *text = "priority:" + given; return true;
        case What::DllSearch: *text = "dll-search"; return true;
        case What::DllFolder: *text = "dll-folder:" + given; return true;
        // These kinds are recorded, so countOf() can count them, but they do not appear among the
        // events.
        case What::RegistryOpen:
        case What::TextFileOpen:
        case What::ListingOpen:
        case What::Misuse: return false;
    }
    // The switch has no default: a kind without a case ends here and yields no event.
    return false;
}

std::vector<std::string> events() { return eventsWithPrefix(""); }

// The event texts that begin with prefix, in the order they happened; an empty prefix takes them
// all. "mutex:" finds the creation of a mutex but not "close-mutex".
std::vector<std::string> eventsWithPrefix(const std::string& prefix) {
    std::vector<std::string> out;
    std::string text;
    for (const Happening& happening : w().happenings)
        if (eventText(happening, &text) && text.compare(0, prefix.size(), prefix) == 0)
            out.push_back(text);
    return out;
}

std::vector<std::string> misuses() {
    std::vector<std::string> out;
    for (const Happening& happening : w().happenings)
        if (happening.what == What::Misuse) out.push_back(happening.text);
    return out;
}

// Counts the open process, thread, mutex and held-file handles. Other kinds are left out, such as
// the module handle that reset() itself gives out.
int openHandleCount() {
    int count = 0;
    for (const auto& item : w().handles)
        if (item.second.open && (item.second.kind == Kind::Process ||
                                 item.second.kind == Kind::Thread ||
                                 item.second.kind == Kind::Mutex ||
                                 item.second.kind == Kind::HeldFile))
            count++;
    return count;
}

}  // namespace fake
