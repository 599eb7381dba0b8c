// Host folders seen as Windows folders. A mapped folder's own entries enter the fake world
// at once; each folder below it is listed only when the simulated launcher first looks into
// it, so that mapping a big tree costs nothing until it is used. Every file keeps its size
// and host path, and its bytes are read when the launcher reads it.
//
// Symbolic links are followed only inside the mapped folder: a link that leads out of it
// (to /proc/self/environ, to the root of the file system) is left out, since what it shows
// is no part of the folder the user ships, and a link to a folder above it (a cycle) shows
// as an empty folder. A followed link to a folder is a reparse point, as on Windows.
#include <algorithm>
#include <filesystem>
#include <system_error>

#include "simulator/fake_world.h"
#include "simulator/loaders.h"

namespace simulator {

namespace fs = std::filesystem;
using namespace fake::world;

namespace {

// A host folder to list into a Windows folder.
struct HostFolder {
    fs::path host;                // its canonical path
    fs::path root;                // the canonical path of the folder the user mapped
    std::vector<fs::path> above;  // the canonical host folders from the root down to this one
};

std::vector<std::string> notes;

void note(const std::string& text) {
    if (std::find(notes.begin(), notes.end(), text) == notes.end()) notes.push_back(text);
}

// inner is outer or lies below it (both canonical).
bool within(const fs::path& inner, const fs::path& outer) {
    return std::mismatch(outer.begin(), outer.end(), inner.begin(), inner.end()).first == outer.end();
}

void addHostFile(const std::string& full, const fs::path& host, unsigned long long size) {
    fake::addFile(full, size);
    if (Entry* entry = findEntry(full)) entry->hostPath = host.string();
}

void listInto(const std::string& windowsFolder, const HostFolder& folder, bool mapped);

// One entry of a host folder into the Windows folder.
void addItem(const std::string& windowsFolder, const HostFolder& folder, const fs::directory_entry& item) {
    std::string full;
    if (!normalizePath(windowsFolder + "\\" + item.path().filename().string(), &full)) return;  // no Windows name
    std::error_code error;
    fs::file_status status = item.symlink_status(error);
    if (error) return;
    fs::path target = item.path();
    const bool link = fs::is_symlink(status);
    if (link) {
        target = fs::canonical(item.path(), error);
        if (error) return;  // a link to nothing: nothing there, as on Windows
        if (!within(target, folder.root)) {
            note(item.path().string() + ": a link out of the mapped folder " + folder.root.string() +
                 ", not followed (the entry is left out)");
            return;
        }
        status = fs::status(target, error);
        if (error) return;
    }
    if (fs::is_directory(status)) {
        fake::addFolder(full);
        if (!link) {
            target = folder.host / item.path().filename();
        } else {
            findEntry(full)->reparsePoint = true;
            for (const fs::path& above : folder.above)
                if (within(above, target)) {
                    note(item.path().string() + ": a link to " + target.string() +
                         ", a folder above it, shown as an empty folder");
                    return;
                }
        }
        HostFolder below{target, folder.root, folder.above};
        below.above.push_back(target);
        addPendingListing(full, [full, below] { listInto(full, below, false); });
    } else if (fs::is_regular_file(status)) {
        const unsigned long long size = fs::file_size(target, error);
        if (!error) addHostFile(full, target, size);  // else gone while listing
    }
}

// mapped: the folder the user named, whose listing must work; a folder below it that cannot
// be listed is empty, with a note, since the launcher's run cannot be stopped there.
void listInto(const std::string& windowsFolder, const HostFolder& folder, bool mapped) {
    std::error_code error;
    fs::directory_iterator listing(folder.host, fs::directory_options::skip_permission_denied, error);
    std::vector<fs::directory_entry> items;
    for (; !error && listing != fs::directory_iterator(); listing.increment(error)) items.push_back(*listing);
    if (error) {
        if (mapped) throw LoadError(folder.host.string() + ": cannot list the folder: " + error.message());
        note(folder.host.string() + ": cannot list the folder (" + error.message() + "), shown as an empty folder");
        return;
    }
    // NTFS lists a folder in the order of its names' upper-case forms, whatever order the
    // host's file system keeps.
    std::sort(items.begin(), items.end(), [](const fs::directory_entry& a, const fs::directory_entry& b) {
        return upper(a.path().filename().string()) < upper(b.path().filename().string());
    });
    for (const fs::directory_entry& item : items) addItem(windowsFolder, folder, item);
}

}  // namespace

void mapHostFolder(const std::string& windowsFolder, const std::string& hostFolder) {
    std::error_code error;
    if (!fs::is_directory(hostFolder, error)) throw LoadError(hostFolder + ": not a folder");
    const fs::path root = fs::canonical(hostFolder, error);
    if (error) throw LoadError(hostFolder + ": " + error.message());
    std::string full;
    if (!normalizePath(windowsFolder, &full) || full.size() < 3 || full[1] != ':')
        throw LoadError("'" + windowsFolder + "' is not a full Windows folder path (like D:\\Tools)");
    fake::addFolder(full);
    listInto(full, HostFolder{root, root, {root}}, true);
}

void mapHostFile(const std::string& windowsPath, const std::string& hostFile) {
    std::error_code error;
    unsigned long long size = fs::file_size(hostFile, error);
    if (error) throw LoadError(hostFile + ": " + error.message());
    std::string full;
    if (!normalizePath(windowsPath, &full)) throw LoadError("'" + windowsPath + "' is not a Windows path");
    addHostFile(full, hostFile, size);
}

std::vector<std::string> takeHostFolderNotes() {
    std::vector<std::string> taken;
    taken.swap(notes);
    return taken;
}

}  // namespace simulator
