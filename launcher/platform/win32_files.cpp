// The seam's file operations over msvcrt and kernel32: file status, folders, copies,
// low-level reading, wildcard listings and the debug log stream.
#include "platform/win32.h"  // first: it settles which printf family <stdio.h> declares

#include <direct.h>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include "common/text.h"

int queryFileStatus(const char* path, FileStatus* status) {
    struct _stati64 entry;
    if (_stati64(path, &entry) != 0) return 0;
    status->size = static_cast<unsigned long long>(entry.st_size);
    status->isFolder = (entry.st_mode & _S_IFDIR) != 0;
    return 1;
}

int makeFolder(const char* path) { return _mkdir(path) == 0; }

void deleteFile(const char* path) { DeleteFileA(path); }

int copyFile(const char* source, const char* destination) {
    return CopyFileA(source, destination, FALSE) != 0;
}

EntryKind entryKind(const char* path) {
    DWORD attributes = GetFileAttributesA(path);
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? EntryAbsent
                                                                               : EntryOther;
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) && !(attributes & FILE_ATTRIBUTE_REPARSE_POINT))
        return EntryPlainFolder;
    return EntryOther;
}

// No FILE_SHARE_DELETE and no FILE_SHARE_WRITE: a deletion or a replacement of the file
// by anyone fails with a sharing violation while the handle is open. Process creation
// opens its program for reading and execution only, which the read sharing allows.
Handle holdFile(const char* path) {
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    return file == INVALID_HANDLE_VALUE ? nullptr : reinterpret_cast<Handle>(file);
}

int readHeldFile(Handle file, char* buffer, unsigned count) {
    DWORD read = 0;
    if (!ReadFile(reinterpret_cast<HANDLE>(file), buffer, count, &read, nullptr)) return -1;
    return static_cast<int>(read);
}

int openTextFile(const char* path) { return _open(path, _O_RDONLY | _O_TEXT); }

int readFile(int fd, char* buffer, unsigned count) { return _read(fd, buffer, count); }

void closeFile(int fd) { _close(fd); }

// A listing is the run-time library's search handle, which is never 0 (its failure
// value is -1).
Listing openListing(const char* pattern, char* name, unsigned capacity) {
    struct _finddata_t found;
    intptr_t search = _findfirst(pattern, &found);
    if (search == -1) return nullptr;
    textCopy(name, static_cast<int>(capacity), found.name);
    return reinterpret_cast<Listing>(search);
}

int nextListingEntry(Listing listing, char* name, unsigned capacity) {
    struct _finddata_t found;
    if (_findnext(reinterpret_cast<intptr_t>(listing), &found) != 0) return 0;
    textCopy(name, static_cast<int>(capacity), found.name);
    return 1;
}

void closeListing(Listing listing) {
    if (listing) _findclose(reinterpret_cast<intptr_t>(listing));
}

LogStream openLogStream(const char* path) {
    return reinterpret_cast<LogStream>(fopen(path, "a"));
}

void writeLogStream(LogStream stream, const char* format, va_list arguments) {
    vfprintf(reinterpret_cast<FILE*>(stream), format, arguments);
}

void closeLogStream(LogStream stream) {
    if (stream) fclose(reinterpret_cast<FILE*>(stream));
}
