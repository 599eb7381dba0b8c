// The fake side of the start-up cache's seam calls: file times, free room, the
// publication's create, remove, flush and rename, and hidden runs that a test scripts.
#include "simulator/fake_world.h"

namespace fake {
using namespace world;

// Sets the time that fileWriteTime answers. A path that does not normalize or names no entry is
// ignored, so a test adds the file first.
void setFileWriteTime(const std::string& path, unsigned long long time) {
    std::string full;
    if (!normalizePath(path, &full)) return;
    if (Entry* entry = findEntry(full)) entry->writeTime = time;
}

// The attribute makes deleteFile refuse the file and copyFile refuse to overwrite it, while
// removeFile and flushFileToDisk clear it and go on.
void setReadOnly(const std::string& path) {
    std::string full;
    if (!normalizePath(path, &full)) return;
    if (Entry* entry = findEntry(full)) entry->readOnly = true;
}

// Missing words become zero and surplus ones are dropped, so a short list leaves nothing behind
// from an earlier, longer one.
void setProcessorSignature(const std::vector<unsigned>& words) {
    for (int i = 0; i < ProcessorSignatureWords; i++)
        w().processor[i] = i < static_cast<int>(words.size()) ? words[i] : 0;
}

void setFreeDiskBytes(unsigned long long bytes) { w().freeDisk = bytes; }

// The function gets the command line, and what it returns becomes the exit code; with none set, a
// hidden run ends with 0.
void onHiddenRun(std::function<unsigned long(const std::string&)> run) { w().hiddenRun = run; }

std::vector<std::string> hiddenRuns() {
    std::vector<std::string> runs;
    for (const Happening& happening : w().happenings)
        if (happening.what == What::HiddenRun) runs.push_back(happening.text);
    return runs;
}

}  // namespace fake

using namespace fake;
using namespace fake::world;

void processorSignature(unsigned words[ProcessorSignatureWords]) {
    // The result is dropped because this call has no way to report a failure.
    injected(Call::ProcessorSignature);
    for (int i = 0; i < ProcessorSignatureWords; i++) words[i] = w().processor[i];
}

unsigned long ownProcessId() {
    injected(Call::OwnProcessId);
    return OwnProcessId;
}

int fileWriteTime(const char* path, unsigned long long* time) {
    if (injected(Call::FileWriteTime)) return 0;
    std::string full;
    Entry* entry = existingEntry(path, &full);
    if (!entry) return 0;
    *time = entry->writeTime;
    return 1;
}

unsigned long long freeDiskBytes(const char* folder) {
    if (injected(Call::FreeDiskBytes)) return 0;
    std::string full;
    if (!systemPath(folder, &full)) return 0;
    Entry* entry = findEntry(full);
    if (!entry || !entry->isFolder) {
        setError(ErrorPathNotFound);
        return 0;
    }
    return w().freeDisk;
}

int createNewFile(const char* path) {
    // Recorded before the injected failure and the checks, so a test sees refused attempts too.
    if (path) happen(What::CreateFile, path);
    if (injected(Call::CreateNewFile)) return 0;
    std::string full;
    if (!systemPath(path, &full)) return 0;
    // A folder of that name refuses the call as well; nothing that exists is replaced or emptied.
    if (findEntry(full)) {
        setError(80);  // ERROR_FILE_EXISTS
        return 0;
    }
    if (!writableParent(full)) return 0;
    addFile(full, 0ull);
    return 1;
}

// The file that a removal or a flush names: an existing file, not a folder, that nobody
// holds open; its read-only attribute is cleared first, as both real calls clear it.
static Entry* fileToChange(const char* path, std::string* full) {
    Entry* entry = existingEntry(path, full);
    if (!entry) return nullptr;
    if (entry->isFolder) {
        setError(ErrorAccessDenied);
        return nullptr;
    }
    entry->readOnly = false;
    if (entry->locked || entry->holds) {
        setError(ErrorSharingViolation);
        return nullptr;
    }
    return entry;
}

int removeFile(const char* path) {
    if (path) happen(What::RemoveFile, path);
    if (injected(Call::RemoveFile)) return 0;
    std::string full;
    // The pointer is not kept, since the entry is erased by its key once the parent folder is
    // known to take changes.
    if (!fileToChange(path, &full)) return 0;
    if (!writableParent(full)) return 0;
    w().entries.erase(keyOf(full));
    return 1;
}

int flushFileToDisk(const char* path) {
    if (path) happen(What::Flush, path);
    if (injected(Call::FlushFileToDisk)) return 0;
    std::string full;
    // There is no buffered data to write, so a flush consists of its record, the checks and the
    // cleared read-only attribute.
    if (!fileToChange(path, &full)) return 0;
    return 1;
}

int renameNewFile(const char* source, const char* destination) {
    if (source && destination) happen(What::Rename, source).second = destination;
    if (injected(Call::RenameNewFile)) return 0;
    std::string from, to;
    if (!systemPath(source, &from) || !systemPath(destination, &to)) return 0;
    Entry* original = findEntry(from);
    if (!original) {
        setError(missingError(from));
        return 0;
    }
    if (original->locked || original->holds) {
        setError(ErrorSharingViolation);
        return 0;
    }
    // Nothing is replaced. Renaming a file to its own name ends here too, because the lookup finds
    // the source itself.
    if (findEntry(to)) {
        setError(ErrorAlreadyExists);
        return 0;
    }
    if (!writableParent(from) || !writableParent(to)) return 0;
    // Copied before the erase, which destroys the entry that original points to. The copy keeps
    // content, times and flags, and takes a new path and a new order number, as a created entry
    // does.
    Entry moved = *original;
    w().entries.erase(keyOf(from));
    moved.path = to;
    moved.order = w().nextOrder++;
    w().entries[keyOf(to)] = moved;
    return 1;
}

int runHiddenProcess(char* commandLine, unsigned long* exitCode) {
    if (commandLine) happen(What::HiddenRun, commandLine);
    if (injected(Call::RunHiddenProcess)) return 0;
    std::string line = commandLine ? commandLine : "";
    *exitCode = w().hiddenRun ? w().hiddenRun(line) : 0;
    return 1;
}
