// The fake platform's file system: files and folders with sizes and contents, the
// run-time library's file calls in text mode, wildcard listings and the log stream.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "simulator/fake_world.h"

namespace fake {

using namespace world;

namespace world {

// Gives the file system its root; without it writableParent would find no folder for a new entry
// directly below the drive.
void resetFiles() {
    ensureFolders("C:\\");
}

// Takes back the count that holdFile added. The entry is looked up by key because it may have been
// removed meanwhile, and the count does not go below zero, as a file added again under the same
// key starts without holds.
void releaseHeldFile(int index) {
    auto found = w().entries.find(w().heldFiles[static_cast<size_t>(index)].key);
    if (found != w().entries.end() && found->second.holds > 0) found->second.holds--;
}

// A host file is read as it was listed: at most the size it had then (a file that grew
// since, or one that the host's system makes up as it is read, gives no more), and at most
// the first 16 MiB, more than the launcher ever reads of a file. Its size stays the listed one.
void loadHostContent(Entry* entry) {
    // Content that is already there wins, so a host file is read once and later changes on the
    // host do not show.
    if (!entry || entry->hostPath.empty() || entry->hasContent) return;
    const unsigned long long limit = std::min<unsigned long long>(entry->size, kHostContentLimit);
    std::string content;
    if (FILE* file = std::fopen(entry->hostPath.c_str(), "rb")) {
        char block[65536];
        size_t count;
        // Each read asks for no more than what is left of the limit. With a limit of 100000 the
        // first pass takes up to 65536 bytes and the next at most 34464. A count of zero, at the
        // end of the file or on an error, ends the loop early.
        while (content.size() < limit &&
               (count = std::fread(block, 1, std::min<unsigned long long>(sizeof block, limit - content.size()),
                                   file)) > 0)
            content.append(block, count);
        std::fclose(file);
    }
    // Reached even when the host file did not open: the content is then empty but counts as
    // loaded, and the entry reads as zero bytes up to its listed size.
    entry->content = content;
    entry->hasContent = true;
    entry->hostPath.clear();
}

// The byte at position of content standing for a file of that size: what a host file's
// read left out, and a file without content, read as zero bytes.
static char byteOf(const std::string& content, unsigned long long position) {
    // With a content of 3 bytes and a size of 5, positions 3 and 4 give zero. The callers compare
    // the position with the size themselves.
    return position < content.size() ? content[static_cast<size_t>(position)] : '\0';
}

}  // namespace world

// --- Scripting ------------------------------------------------------------------------------

static bool scriptedPath(const std::string& path, std::string* full) {
    // Wildcards are switched off: a scripted path names one entry, and openListing is the call
    // that takes patterns.
    return normalizePath(path, full, false);
}

void addFolder(const std::string& path) {
    std::string full;
    if (scriptedPath(path, &full)) ensureFolders(full);
}

// Finds or creates the entry that both addFile forms and setUnopenable fill in. Missing parent
// folders are created. An existing entry is reused, so its flags, holds and order number survive a
// change of content, and a folder of that name becomes a file.
static Entry* addFileEntry(const std::string& path) {
    std::string full;
    if (!scriptedPath(path, &full)) return nullptr;
    std::string parent = parentOf(full);
    if (!parent.empty()) ensureFolders(parent);
    Entry* entry = findEntry(full);
    if (!entry) {
        Entry created;
        created.path = full;
        created.order = w().nextOrder++;
        entry = &(w().entries[keyOf(full)] = created);
    }
    entry->isFolder = false;
    // Without this, a later loadHostContent could put the host's bytes in place of what the test
    // scripted.
    entry->hostPath.clear();
    return entry;
}

void addFile(const std::string& path, unsigned long long size) {
    Entry* entry = addFileEntry(path);
    if (!entry) return;
    entry->size = size;
    // The size alone is kept, so a test can have a huge file without the memory for it; reads give
    // zero bytes.
    entry->hasContent = false;
    entry->content.clear();
}

void addFile(const std::string& path, const std::string& content) {
    Entry* entry = addFileEntry(path);
    if (!entry) return;
    entry->size = content.size();
    entry->hasContent = true;
    entry->content = content;
}

void removeEntry(const std::string& path) {
    std::string full;
    if (!scriptedPath(path, &full)) return;
    // The return value is not needed; the call is made for its effect on the listings.
    findEntry(full);  // the folders above it are listed, so that it does not come back
    std::string key = keyOf(full);
    // The closing backslash keeps siblings apart: removing a folder whose key ends in \a takes
    // \a\b with it but leaves \ab. A root's key already ends in one.
    std::string below = key.back() == '\\' ? key : key + "\\";
    // Listings still pending for the entry or below it are dropped first, or a later lookup could
    // bring removed entries back.
    for (auto item = w().pendingListings.begin(); item != w().pendingListings.end();) {
        if (item->first == key || item->first.compare(0, below.size(), below) == 0)
            item = w().pendingListings.erase(item);
        else
            ++item;
    }
    for (auto item = w().entries.begin(); item != w().entries.end();) {
        if (item->first == key || item->first.compare(0, below.size(), below) == 0)
            item = w().entries.erase(item);
        else
            ++item;
    }
}

static const Entry* scriptedEntry(const std::string& path) {
    std::string full;
    return scriptedPath(path, &full) ? findEntry(full) : nullptr;
}

bool fileExists(const std::string& path) {
    const Entry* entry = scriptedEntry(path);
    return entry && !entry->isFolder;
}

bool folderExists(const std::string& path) {
    const Entry* entry = scriptedEntry(path);
    return entry && entry->isFolder;
}

unsigned long long fileSize(const std::string& path) {
    const Entry* entry = scriptedEntry(path);
    return entry ? entry->size : 0;
}

// Empty for a missing entry or a folder. A file with a size but no content gives that many zero
// bytes, cut at 16777216 (1 << 24), so that a scripted size of many gigabytes does not use up the
// memory.
std::string fileContent(const std::string& path) {
    std::string full;
    Entry* entry = scriptedPath(path, &full) ? findEntry(full) : nullptr;
    if (!entry || entry->isFolder) return "";
    loadHostContent(entry);
    if (entry->hasContent) return entry->content;
    return std::string(static_cast<size_t>(std::min<unsigned long long>(entry->size, 1u << 24)),
                       '\0');
}

// Ignored when the entry does not exist. An empty short path makes shortPathName answer with the
// full path again.
void setShortPath(const std::string& path, const std::string& shortPath) {
    std::string full;
    if (scriptedPath(path, &full) && findEntry(full)) findEntry(full)->shortPath = shortPath;
}

// A locked file refuses to be deleted, removed, flushed, renamed or overwritten by a copy.
// holdFile, openTextFile and the source side of copyFile do not look at the flag; setUnopenable is
// the way to make those fail.
void lockFile(const std::string& path) {
    std::string full;
    if (scriptedPath(path, &full) && findEntry(full)) findEntry(full)->locked = true;
}

// A missing path becomes a folder first, while an existing file stays a file. entryKind then
// answers EntryOther for it instead of EntryPlainFolder.
void makeReparsePoint(const std::string& path) {
    std::string full;
    if (!scriptedPath(path, &full)) return;
    if (!findEntry(full)) ensureFolders(full);
    findEntry(full)->reparsePoint = true;
}

int fileHolds(const std::string& path) {
    const Entry* entry = scriptedEntry(path);
    return entry ? entry->holds : 0;
}

// Creates the file when it is missing. The error is what holdFile, openTextFile, openLogStream and
// copyFile then report; zero makes the file openable again.
void setUnopenable(const std::string& path, unsigned error) {
    Entry* entry = addFileEntry(path);
    if (entry) entry->unopenError = error;
}

// writableParent asks the direct parent alone, so folders below this one still take changes unless
// they are denied too.
void denyWrites(const std::string& folder) {
    std::string full;
    if (!scriptedPath(folder, &full)) return;
    ensureFolders(full);
    findEntry(full)->denyWrites = true;
}

std::vector<std::string> folderEntries(const std::string& folder) {
    std::string full;
    std::vector<std::string> names;
    if (!scriptedPath(folder, &full)) return names;
    for (const Entry* entry : childrenOf(keyOf(full))) names.push_back(nameOf(entry->path));
    return names;
}

int textFilesOpened() { return countOf(What::TextFileOpen); }

// Closed descriptors stay in the map with their flag cleared, so the size of the map would count
// them as well.
int textFilesOpen() {
    int count = 0;
    for (const auto& item : w().fds) count += item.second.open ? 1 : 0;
    return count;
}

int listingsOpened() { return countOf(What::ListingOpen); }

// Closed handles also keep their records, hence the test of the open flag.
static int openOfKind(Kind kind) {
    int count = 0;
    for (const auto& item : w().handles)
        if (item.second.kind == kind && item.second.open) count++;
    return count;
}

int listingsOpen() { return openOfKind(Kind::Listing); }

int logStreamsOpened() { return countOf(What::LogOpen); }

int logStreamsOpen() { return openOfKind(Kind::Log); }

int logStreamCloses() { return countOf(What::LogClose); }

}  // namespace fake

using namespace fake;
using namespace fake::world;

// --- Platform calls ---------------------------------------------------------------------------

// A path the system accepts: well formed and within MAX_PATH (limit), as given and as
// resolved. Sets the error otherwise.
bool fake::world::systemPath(const char* path, std::string* full, unsigned limit, bool wildcards) {
    if (!path || !normalizePath(path, full, wildcards)) {
        // An empty path gives path not found; a null or malformed one gives invalid name.
        setError(path && !*path ? ErrorPathNotFound : ErrorInvalidName);
        return false;
    }
    // The path as given is always held to 260, the resolved one to the caller's limit. With a
    // limit of 248, a resolved path of 247 characters passes and one of 248 is refused.
    if (std::strlen(path) >= 260 || full->size() >= limit) {
        setError(ErrorFilenameTooLong);
        return false;
    }
    return true;
}

// The folder a new or replaced entry goes into; sets the error when there is none or it
// takes no changes.
Entry* fake::world::writableParent(const std::string& full) {
    // A root has no parent, so a call that would create, rename or remove a root ends with path
    // not found.
    std::string parent = parentOf(full);
    Entry* folder = parent.empty() ? nullptr : findEntry(parent);
    if (!folder || !folder->isFolder) {
        setError(ErrorPathNotFound);
        return nullptr;
    }
    if (folder->denyWrites) {
        setError(ErrorAccessDenied);
        return nullptr;
    }
    return folder;
}

// Tells the two not-found errors apart by the parent: if the folder is there and the file is not,
// the file was not found; if the folder is missing too, or is a file, the path was not found.
// entryKind takes both as absent.
unsigned fake::world::missingError(const std::string& full) {
    std::string parent = parentOf(full);
    Entry* folder = parent.empty() ? nullptr : findEntry(parent);
    return folder && folder->isFolder ? ErrorFileNotFound : ErrorPathNotFound;
}

// The common start of the calls that need something to exist. A null answer has its error set
// already, so callers just return. full holds the resolved path for their later key lookups.
fake::world::Entry* fake::world::existingEntry(const char* path, std::string* full) {
    if (!systemPath(path, full)) return nullptr;
    Entry* entry = findEntry(*full);
    if (!entry) setError(missingError(*full));
    return entry;
}

int queryFileStatus(const char* path, FileStatus* status) {
    if (injected(Call::QueryFileStatus)) return 0;
    std::string full;
    Entry* entry = existingEntry(path, &full);
    if (!entry) return 0;
    status->size = entry->isFolder ? 0 : entry->size;
    status->isFolder = entry->isFolder ? 1 : 0;
    return 1;
}

unsigned shortPathName(const char* path, char* buffer, unsigned capacity) {
    if (injected(Call::ShortPathName)) return 0;
    std::string full;
    Entry* entry = existingEntry(path, &full);
    if (!entry) return 0;
    const std::string& answer = entry->shortPath.empty() ? full : entry->shortPath;
    // Two meanings share the return value: a name that fits gives its length without the
    // terminator, one that does not gives the room needed with it. A name of 10 characters returns
    // 11 for a capacity of 10, with the buffer untouched, and 10 for a capacity of 11.
    if (answer.size() + 1 > capacity) return static_cast<unsigned>(answer.size() + 1);
    copyCut(buffer, capacity, answer);
    return static_cast<unsigned>(answer.size());
}

int makeFolder(const char* path) {
    if (path) happen(What::MakeFolder, path);
    if (injected(Call::MakeFolder)) return 0;
    std::string full;
    if (!systemPath(path, &full, 248)) return 0;  // a folder leaves room for a file name
    if (findEntry(full)) {
        setError(ErrorAlreadyExists);
        return 0;
    }
    // The parent must exist already, so ensureFolders adds just the last folder here, unlike
    // addFolder, which creates the whole chain.
    if (!writableParent(full)) return 0;
    ensureFolders(full);
    return 1;
}

// Returns nothing, so a refusal shows in the last error alone. Unlike removeFile, it does not
// clear the read-only attribute but refuses the file.
void deleteFile(const char* path) {
    if (path) happen(What::DeleteFile, path);
    if (injected(Call::DeleteFile)) return;
    std::string full;
    Entry* entry = existingEntry(path, &full);
    if (!entry) return;
    if (entry->isFolder) {
        setError(ErrorAccessDenied);
        return;
    }
    if (entry->locked || entry->holds) {
        setError(ErrorSharingViolation);
        return;
    }
    if (entry->readOnly) {
        setError(ErrorAccessDenied);
        return;
    }
    if (!writableParent(full)) return;
    w().entries.erase(keyOf(full));
}

// Checks the source completely before it looks at the destination, so when both are bad the
// source's error is reported. An existing destination is overwritten.
int copyFile(const char* source, const char* destination) {
    if (source && destination)
        happen(What::CopyFile, source).second = destination;
    if (injected(Call::CopyFile)) return 0;
    std::string from, to;
    if (!systemPath(source, &from)) return 0;
    Entry* original = findEntry(from);
    if (!original) {
        setError(missingError(from));
        return 0;
    }
    if (original->isFolder || original->unopenError) {
        setError(original->isFolder ? ErrorAccessDenied : original->unopenError);
        return 0;
    }
    if (!systemPath(destination, &to)) return 0;
    if (!writableParent(to)) return 0;
    Entry* target = findEntry(to);
    if (target) {
        if (target->isFolder) {
            setError(ErrorAccessDenied);
            return 0;
        }
        // Copying a file onto itself is a sharing violation: both lookups then return the same
        // entry.
        if (target == original || target->locked || target->holds) {
            setError(ErrorSharingViolation);
            return 0;
        }
        if (target->unopenError || target->readOnly) {
            setError(target->readOnly ? ErrorAccessDenied : target->unopenError);
            return 0;
        }
    } else {
        Entry created;
        created.path = to;
        created.order = w().nextOrder++;
        target = &(w().entries[keyOf(to)] = created);  // map entries stay where they are
    }
    // The host path goes along, so a copy of a host file not read yet loads its content by itself
    // when it is first needed.
    target->size = original->size;
    target->hasContent = original->hasContent;
    target->content = original->content;
    target->hostPath = original->hostPath;
    return 1;
}

EntryKind entryKind(const char* path) {
    if (injected(Call::EntryKind)) {
        // An injected failure sorts by its error: either not-found code means absent, any other
        // means something is there that cannot be judged. The error must be read before another
        // call replaces it.
        unsigned error = lastErrorCode();
        return error == ErrorFileNotFound || error == ErrorPathNotFound ? EntryAbsent : EntryOther;
    }
    std::string full;
    // A path that is malformed or too long counts as EntryOther, not as absent, so the caller does
    // not take the name as free.
    if (!systemPath(path, &full)) return EntryOther;
    Entry* entry = findEntry(full);
    if (!entry) {
        setError(missingError(full));
        return EntryAbsent;
    }
    return entry->isFolder && !entry->reparsePoint ? EntryPlainFolder : EntryOther;
}

Handle holdFile(const char* path) {
    if (injected(Call::HoldFile)) return nullptr;
    std::string full;
    Entry* entry = existingEntry(path, &full);
    if (!entry) return nullptr;
    // A folder opens only with backup semantics, which the hold does not ask for.
    if (entry->isFolder || entry->unopenError) {
        setError(entry->isFolder ? ErrorAccessDenied : entry->unopenError);
        return nullptr;
    }
    // While the count is above zero the file cannot be deleted, removed, flushed, renamed or
    // overwritten; releaseHeldFile takes it back.
    entry->holds++;
    int index = static_cast<int>(w().heldFiles.size());
    // The key is stored rather than a pointer, because the test may erase the entry while the
    // handle is open. The position starts at zero for each hold, so two holds of one file read
    // independently.
    w().heldFiles.push_back(HeldFile{keyOf(full), 0});
    happen(What::Hold, path);
    return asHandle<PlatformHandle>(newHandle(Kind::HeldFile, index));
}

// Returns raw bytes from where the last read stopped, with no line end conversion: a file of 5
// bytes read 3 at a time gives 3, 2 and then 0. A failure is -1, which keeps it apart from the end
// of the file.
int readHeldFile(Handle file, char* buffer, unsigned count) {
    if (injected(Call::ReadHeldFile)) return -1;
    HandleRecord* record = lookup(file, Kind::HeldFile, "readHeldFile");
    if (!record) {
        setError(ErrorInvalidHandle);
        return -1;
    }
    HeldFile& held = w().heldFiles[static_cast<size_t>(record->index)];
    auto found = w().entries.find(held.key);
    if (found == w().entries.end()) return 0;  // removed by the test under the handle
    loadHostContent(&found->second);  // a file of a mapped host folder
    const Entry& entry = found->second;
    unsigned read = 0;
    while (read < count && held.position < entry.size) {
        buffer[read++] = byteOf(entry.content, held.position);
        held.position++;
    }
    return static_cast<int>(read);
}

// The descriptor gets its own copy of content and size, so later changes to the file do not reach
// it. No hold is taken, and the file can be deleted while it is open.
int openTextFile(const char* path) {
    if (injected(Call::OpenTextFile)) return -1;
    std::string full;
    Entry* entry = existingEntry(path, &full);
    if (!entry) return -1;
    if (entry->isFolder || entry->unopenError) {
        setError(entry->isFolder ? ErrorAccessDenied : entry->unopenError);
        return -1;
    }
    loadHostContent(entry);
    Fd fd;
    fd.key = keyOf(full);
    fd.content = entry->content;
    fd.hasContent = entry->hasContent;
    fd.size = entry->size;
    fd.position = 0;
    fd.endOfFile = false;
    fd.open = true;
    // Numbers are not reused, so a descriptor used after its close is noticed by openFd instead of
    // reaching a newer file.
    int number = w().nextFd++;
    w().fds[number] = fd;
    happen(What::TextFileOpen, path);
    return number;
}

static Fd* openFd(int fd, const char* call) {
    auto found = w().fds.find(fd);
    if (found == w().fds.end() || !found->second.open) {
        misuse(format("%s: descriptor %d is not open", call, fd));
        setError(ErrorInvalidHandle);
        return nullptr;
    }
    return &found->second;
}

// Gives -1 at the end of the file. The cast to unsigned char keeps a byte of 0xFF at 255; as a
// signed char it would be -1 and look like the end.
static int byteAt(const Fd& fd, unsigned long long position) {
    if (position >= fd.size) return -1;
    return static_cast<unsigned char>(byteOf(fd.content, position));
}

// The run-time library's text mode: count raw bytes at most are taken, each CR LF
// becomes LF in place (a CR at the end of the taken bytes looks at the next one), and a
// Ctrl-Z ends the file.
int readTextFile(int fd, char* buffer, unsigned count) {
    if (injected(Call::ReadTextFile)) return -1;
    Fd* file = openFd(fd, "readTextFile");
    if (!file) return -1;
    // The count returned is an int, so a larger request is cut to what an int can hold.
    if (count > 0x7FFFFFFFu) count = 0x7FFFFFFFu;
    unsigned written = 0, taken = 0;
    while (taken < count && !file->endOfFile) {
        int byte = byteAt(*file, file->position);
        if (byte < 0) break;
        // The Ctrl-Z is neither returned nor passed over. The flag stays set on the descriptor, so
        // later reads give 0 although bytes may follow.
        if (byte == 0x1A) {
            file->endOfFile = true;
            break;
        }
        file->position++;
        taken++;
        // A CR without an LF behind it is kept as it is. With enough room, a, CR, LF, b takes four
        // bytes and returns three.
        if (byte == '\r') {
            int next = byteAt(*file, file->position);
            if (next == '\n') {
                // The pair counts as two taken bytes. When the CR is the last of them, the
                // system's read drops it and leaves the LF for the next read, unless nothing
                // has been kept yet: then it takes the LF.
                if (taken == count && written > 0) break;
                file->position++;
                if (taken < count) taken++;
                byte = '\n';
            }
        }
        buffer[written++] = static_cast<char>(byte);
    }
    return static_cast<int>(written);
}

void closeFile(int fd) {
    if (injected(Call::CloseFile)) return;
    Fd* file = openFd(fd, "closeFile");
    // The record stays, so a second close of the same number is reported as misuse.
    if (file) file->open = false;
}

// Opening already delivers the first name, and nextListingEntry gives the rest. A pattern that
// matches nothing opens no listing and fails with file not found, so there is no empty listing to
// close.
Listing openListing(const char* pattern, char* name, unsigned capacity) {
    if (injected(Call::OpenListing)) return nullptr;
    std::string full;
    if (!systemPath(pattern, &full, 260, true)) return nullptr;
    std::string text = pattern;
    if (text.back() == '\\' || text.back() == '/') {  // names a folder, lists nothing
        setError(ErrorFileNotFound);
        return nullptr;
    }
    std::string folderPath = parentOf(full), namePattern = nameOf(full);
    Entry* folder = folderPath.empty() ? nullptr : findEntry(folderPath);
    if (!folder || !folder->isFolder || namePattern.empty()) {
        setError(ErrorPathNotFound);
        return nullptr;
    }
    ListingRecord listing;
    // Name 0 is handed out below, before the listing is stored.
    listing.next = 1;
    // A folder below a root lists itself and its parent first, as the file system does.
    if (!parentOf(folderPath).empty()) {
        if (wildcardMatch(namePattern, ".")) listing.names.push_back(".");
        if (wildcardMatch(namePattern, "..")) listing.names.push_back("..");
    }
    // The names are copied now, so entries added or removed while the caller walks the listing do
    // not change it.
    for (const Entry* entry : childrenOf(keyOf(folderPath)))
        if (wildcardMatch(namePattern, nameOf(entry->path)))
            listing.names.push_back(nameOf(entry->path));
    if (listing.names.empty()) {
        setError(ErrorFileNotFound);
        return nullptr;
    }
    copyCut(name, capacity, listing.names[0]);
    int index = static_cast<int>(w().listings.size());
    w().listings.push_back(listing);
    happen(What::ListingOpen, pattern);
    return asHandle<PlatformListing>(newHandle(Kind::Listing, index));
}

int nextListingEntry(Listing listing, char* name, unsigned capacity) {
    if (injected(Call::NextListingEntry)) return 0;
    HandleRecord* record = lookup(listing, Kind::Listing, "nextListingEntry");
    if (!record) {
        setError(ErrorInvalidHandle);
        return 0;
    }
    ListingRecord& found = w().listings[static_cast<size_t>(record->index)];
    // The end of the listing and a failure both return 0; the error code tells them apart.
    if (found.next >= found.names.size()) {
        setError(ErrorNoMoreFiles);
        return 0;
    }
    copyCut(name, capacity, found.names[found.next++]);
    return 1;
}

void closeListing(Listing listing) {
    // A null listing is ignored before the lookup, so a caller may close what openListing refused
    // to open.
    if (injected(Call::CloseListing) || !listing) return;
    HandleRecord* record = lookup(listing, Kind::Listing, "closeListing");
    if (record) record->open = false;
}

// Opens for appending: an existing file keeps its content and a missing one is created empty in a
// folder that takes changes. The stream remembers the file's key, not the entry.
LogStream openLogStream(const char* path) {
    if (injected(Call::OpenLogStream)) return nullptr;
    std::string full;
    if (!systemPath(path, &full)) return nullptr;
    Entry* entry = findEntry(full);
    if (entry && (entry->isFolder || entry->unopenError)) {
        setError(entry->isFolder ? ErrorAccessDenied : entry->unopenError);
        return nullptr;
    }
    if (!entry) {
        if (!writableParent(full)) return nullptr;
        Entry created;
        created.path = full;
        created.hasContent = true;
        created.order = w().nextOrder++;
        entry = &(w().entries[keyOf(full)] = created);
    } else if (!entry->hasContent) {
        // Writing appends to the content string, so a file known by its size or host path alone
        // first gets its bytes; otherwise the first line would replace them.
        entry->content = fileContent(full);
        entry->hasContent = true;
    }
    int index = static_cast<int>(w().logs.size());
    w().logs.push_back(keyOf(full));
    happen(What::LogOpen, path);
    return asHandle<PlatformLog>(newHandle(Kind::Log, index));
}

void writeLogStream(LogStream stream, const char* format, va_list arguments) {
    if (injected(Call::WriteLogStream)) return;
    HandleRecord* record = lookup(stream, Kind::Log, "writeLogStream");
    if (!record || !format) return;
    // The launcher's own formatter knows these forms only; any other would reach the log
    // as its raw text.
    for (const char* at = format; *at; at++) {
        if (*at != '%') continue;
        if (at[1] == 's' || at[1] == 'd' || at[1] == 'u' || at[1] == '%') {
            // Steps over the form's letter. For %% this matters: the second percent sign would
            // otherwise be taken as the start of a new form.
            at++;
        } else if (at[1] == '.' && at[2] == '*' && at[3] == 's') {
            at += 3;
        } else {
            misuse(std::string("writeLogStream: the log's formatter has no form for \"") + at + "\"");
            return;
        }
    }
    va_list measure;
    // The first vsnprintf uses up the list it is given, so the length is measured with a copy and
    // the original is left for the real formatting.
    va_copy(measure, arguments);
    int length = vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    if (length < 0) return;
    // One more than the length, for the terminator that vsnprintf writes; the loop below stops
    // before it.
    std::vector<char> text(static_cast<size_t>(length) + 1);
    vsnprintf(text.data(), text.size(), format, arguments);
    auto found = w().entries.find(w().logs[static_cast<size_t>(record->index)]);
    if (found == w().entries.end()) return;  // the file went away under the stream
    Entry& file = found->second;
    for (int i = 0; i < length; i++) {
        // Every LF gets a CR, even one that has a CR before it: a line of a and LF adds three
        // bytes, while CR LF becomes CR CR LF. writeStandardError differs here.
        if (text[static_cast<size_t>(i)] == '\n') file.content += '\r';  // text mode
        file.content += text[static_cast<size_t>(i)];
    }
    // The reading calls stop at the size, so it must follow the content or the new text would not
    // be seen.
    file.size = file.content.size();
}

void closeLogStream(LogStream stream) {
    if (injected(Call::CloseLogStream) || !stream) return;
    HandleRecord* record = lookup(stream, Kind::Log, "closeLogStream");
    if (!record) return;
    // The flag is what logStreamsOpen counts, while the happening recorded next is what
    // logStreamCloses counts.
    record->open = false;
    happen(What::LogClose);
}
